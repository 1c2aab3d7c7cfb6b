#include "app/FontConfigWarmup.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include <fontconfig/fontconfig.h>

// The font configuration read ahead, as the program does it: before the application exists,
// waited for once it does.
class FontConfigWarmupTest : public QObject
{
    Q_OBJECT
public:
    explicit FontConfigWarmupTest(FcConfig *readAhead) : m_readAhead(readAhead) {}

private slots:
    void qtUsesTheConfigurationReadAhead();

private:
    FcConfig *m_readAhead;
};

void FontConfigWarmupTest::qtUsesTheConfigurationReadAhead()
{
    // Qt's font database reads its fonts through the current configuration: still the one
    // read ahead, not a second one, and with the system's fonts in it.
    QVERIFY(!QFontDatabase::families().isEmpty());
    QCOMPARE(FcConfigGetCurrent(), m_readAhead);
    QVERIFY(!QFontInfo(QApplication::font()).family().isEmpty());
}

int main(int argc, char *argv[])
{
    FontConfigWarmup warmup;
    QApplication app(argc, argv);
    warmup.wait();
    FontConfigWarmupTest test(FcConfigGetCurrent());
    return QTest::qExec(&test, argc, argv);
}

#include "FontConfigWarmupTest.moc"
