// The simulator keeps its own copy of the firmware gates and of both user-parameter maps, so
// that a fault in the program's tables cannot hide in the end-to-end tests. This is where the
// two copies meet: every gate at the versions around each threshold, and every register of
// the map each version chooses, registers beyond the last one included.
#include "Firmware.h"
#include "UserParamMap.h"

#include "link/FirmwareGates.h"
#include "monitor/CurrentValues.h"
#include "runparams/RunParamRegisters.h"
#include "textdata/TextRegisters.h"
#include "userparams/UserParamCatalog.h"
#include "userparams/UserParamScale.h"

#include <QtTest>

namespace {

// The simulator's scale under the program's name; the members are named alike in both.
UserParamScale programScale(vq742sim::UserParamScale scale)
{
    using Sim = vq742sim::UserParamScale;
    switch (scale) {
    case Sim::Plain:
        return UserParamScale::Plain;
    case Sim::Div100:
        return UserParamScale::Div100;
    case Sim::Div10:
        return UserParamScale::Div10;
    case Sim::Div100Minus100:
        return UserParamScale::Div100Minus100;
    case Sim::Div10Minus200:
        return UserParamScale::Div10Minus200;
    case Sim::Div100Minus5:
        return UserParamScale::Div100Minus5;
    case Sim::Div100Minus300:
        return UserParamScale::Div100Minus300;
    case Sim::Div10Minus1000:
        return UserParamScale::Div10Minus1000;
    case Sim::Div10Minus3000:
        return UserParamScale::Div10Minus3000;
    case Sim::Minus3000:
        return UserParamScale::Minus3000;
    }
    return UserParamScale::Plain;
}

} // namespace

class TestSimGates : public QObject
{
    Q_OBJECT
private slots:
    void gatesAgree_data();
    void gatesAgree();
    void userParamMapsAgree_data();
    void userParamMapsAgree();
};

namespace {
// Each threshold, the versions either side of it, and the unidentified 0.
void addVersions()
{
    QTest::addColumn<QString>("version");
    for (const char *v : {"0.00", "1.00", "1.59", "1.60", "1.61", "1.70", "1.80", "1.81", "1.82",
                          "2.00", "2.08", "2.09", "2.10", "2.19", "2.20", "2.21", "3.00"})
        QTest::newRow(v) << QString::fromLatin1(v);
}

// The version as the program holds it after WHO, and as the simulator is started with it.
struct Version
{
    double program;
    vq742sim::Firmware simulator;
};

Version version(const QString &text)
{
    bool ok = false;
    const double program = text.toDouble(&ok);
    const std::optional<vq742sim::Firmware> simulator = vq742sim::parseFirmware(text.toStdString());
    if (!ok || !simulator)
        qFatal("not a version: %s", qPrintable(text));
    return {program, *simulator};
}
} // namespace

void TestSimGates::gatesAgree_data()
{
    addVersions();
}

void TestSimGates::gatesAgree()
{
    QFETCH(QString, version);
    const auto [program, simulator] = ::version(version);
    QCOMPARE(runParamCount(program), vq742sim::runParamCount(simulator));
    QCOMPARE(hasLongCurrentValues(program), vq742sim::hasLongCurrentValues(simulator));
    QCOMPARE(userParamCount(program), vq742sim::userParamCount(simulator));
    QCOMPARE(maxPatternNo(program), vq742sim::maxPatternNo(simulator));
    QCOMPARE(textRegisterCount(program), vq742sim::textRegisterCount(simulator));
}

void TestSimGates::userParamMapsAgree_data()
{
    addVersions();
}

void TestSimGates::userParamMapsAgree()
{
    QFETCH(QString, version);
    const auto [program, simulator] = ::version(version);
    for (int reg = 0; reg <= vq742sim::MaxUserParams + 1; ++reg) {
        const UserParamScale mine = userParamScale(program, reg);
        const UserParamScale sims = programScale(vq742sim::userParamScale(simulator, reg));
        QVERIFY2(mine == sims, qPrintable(QStringLiteral("register %1: program %2, simulator %3")
                                              .arg(reg)
                                              .arg(int(mine))
                                              .arg(int(sims))));
    }
}

QTEST_GUILESS_MAIN(TestSimGates)
#include "tst_simgates.moc"
