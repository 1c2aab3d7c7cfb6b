// The name-list loader on any file contents: it always gives `count` entries, stops at the
// first line that cannot give two names and says which, and every name it gives is the text
// of its line as a plain split at ";" gives it.
//
// Control (2 bytes): line count (2), then the file contents.
#include "FuzzInput.h"

#include "userparams/UserParamCatalog.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <unistd.h>

namespace {
// One file per process, in memory where the system has it, removed when the run ends.
struct ListFile
{
    ListFile()
        : path(QStringLiteral("%1/UP220-fuzz-%2.TXT")
                   .arg(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                  : QDir::tempPath())
                   .arg(::getpid()))
    {}
    ~ListFile() { QFile::remove(path); }
    const QString path;
};

struct Model
{
    int good = 0; // lines read before the first bad one
    bool bad = false;
    QList<QStringList> fields;
};

Model readModel(QByteArrayView contents, int count)
{
    Model model;
    qsizetype at = 0;
    for (int r = 1; r <= count; ++r) {
        if (at >= contents.size()) {
            model.bad = true;
            return model;
        }
        qsizetype end = contents.indexOf('\n', at);
        end = end < 0 ? contents.size() : end + 1;
        QByteArrayView line = contents.sliced(at, end - at);
        at = end;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (r == 1 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        const QString text = utf8.decode(line);
        if (utf8.hasError() || line.contains('\0') || !text.contains(u';')) {
            model.bad = true;
            return model;
        }
        model.fields << text.split(u';');
        ++model.good;
    }
    return model;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const ListFile list;
    const QString &path = list.path;
    FuzzInput in(data, size, 2);
    // Mostly small counts, so that the lines matter; now and then a full list.
    const int raw = in.integral<std::uint16_t>();
    const int count = raw % 16 == 0 ? raw % 600 : raw % 12;
    const QByteArrayView contents = in.rest();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(contents.data(), contents.size()) == contents.size());
    }

    const UserParamCatalogLoad load = loadUserParamCatalogFile(path, count);
    const Model model = readModel(contents, count);
    FUZZ_CHECK(load.catalog.size() == count);
    FUZZ_CHECK(load.problem.isEmpty() == !model.bad);
    if (model.bad)
        FUZZ_CHECK(load.problem.startsWith(QFileInfo(path).fileName() + u':'));
    for (int r = 0; r < count; ++r) {
        const UserParamCatalogEntry &entry = load.catalog[r];
        if (r < model.good) {
            FUZZ_CHECK(entry.screenName == model.fields[r][0]);
            FUZZ_CHECK(entry.parameterName == model.fields[r][1]);
        } else {
            FUZZ_CHECK(entry.screenName.isEmpty() && entry.parameterName.isEmpty());
        }
    }
    return 0;
}
