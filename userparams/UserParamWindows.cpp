/*
 * Fills in the descriptions from which the shared RegisterWindow makes the RUP and WUP windows,
 * and finds the names for the RUP grid. userParamBase sets what both have in common: the register
 * box, the read request, the range check and the conversion. Each public description function then
 * adds its own reply handling and, for the reader, the grid. The callbacks hold copies of the
 * count and firmware version, so they stay valid after these functions return.
 */
#include "userparams/UserParamWindows.h"

#include "link/NumberText.h"
#include "link/ProgramFolder.h"
#include "userparams/UserParamFrames.h"
#include "userparams/UserParamScale.h"
#include "windows/Messages.h"

namespace {
// Index of the register box in d.boxes, by which the range check refers to it.
constexpr int RegisterBox = 0;
constexpr int ScreenNameTwips = 4800;
constexpr int ParameterNameTwips = 3500;

RegisterWindowDescription userParamBase(double firmwareVersion, const QString &initialRegister)
{
    const int count = userParamCount(firmwareVersion);
    RegisterWindowDescription d;
    d.boxes = {{QStringLiteral("txtRegNo"), QStringLiteral("RegNo"), initialRegister, 0}};
    d.frames.readRequest = [](int stationId, std::span<const int> addresses) {
        return buildRupRequest(stationId, addresses[0]);
    };
    d.frames.readReplyLength = [count](int registerNumber) {
        return rupReplyLength(registerNumber, count);
    };
    // The range starts at 1, so a typed 0, which in a read request means all registers, does not
    // pass.
    d.readChecks = {BoxCheck::range(RegisterBox, Messages::inputRegNo(), 1, count,
                                    Messages::numberRange("RegNo", 1, count))};
    // A reply is shown under the number the box holds when it arrives, rounded as a request
    // field is; a text that is no register number reads as no listed register, so plain.
    d.conversion = [firmwareVersion](double number) {
        return userParamConversion(userParamScale(firmwareVersion, roundToInt32(number)));
    };
    return d;
}
} // namespace

RegisterWindowDescription userParamReaderDescription(double firmwareVersion,
                                                     const UserParamCatalog &catalog)
{
    RegisterWindowDescription d = userParamBase(firmwareVersion, QString());
    d.objectName = QStringLiteral("frmRUP");
    d.caption = QStringLiteral("RUP");
    d.allRegisterCount = userParamCount(firmwareVersion);
    d.frames.readReply = [count = d.allRegisterCount](QByteArrayView reply) {
        return parseRupReply(reply, count);
    };

    RegisterGridDescription grid;
    grid.columns = {{QStringLiteral("VQ742 Screen"), Qt::AlignLeft},
                    {QStringLiteral("Parameter"), Qt::AlignLeft},
                    {QStringLiteral("Read Value"), Qt::AlignRight},
                    {QStringLiteral("Real Value"), Qt::AlignRight}};
    grid.columnTwips = {ScreenNameTwips, ParameterNameTwips};
    QStringList screenNames;
    QStringList parameterNames;
    // Sized by the register count, not by the catalog: a short catalog gives empty names for the
    // rest and surplus entries are dropped, so both name columns keep one row per register.
    for (int r = 0; r < d.allRegisterCount; ++r) {
        const UserParamCatalogEntry entry =
            r < catalog.size() ? catalog[r] : UserParamCatalogEntry{};
        screenNames << entry.screenName;
        parameterNames << entry.parameterName;
    }
    // In the order of the first two columns above.
    grid.names = {screenNames, parameterNames};
    d.grid = grid;

    // The reply to "All Read" of 512 registers is 1043 bytes and is taken in one piece.
    d.inBufferSize = 2048;
    // After a time-out whatever came of the lost reply is thrown away.
    d.discardAfterTimeout = true;
    return d;
}

RegisterWindowDescription userParamWriterDescription(double firmwareVersion)
{
    RegisterWindowDescription d = userParamBase(firmwareVersion, QStringLiteral("1"));
    d.objectName = QStringLiteral("frmWUP");
    d.caption = QStringLiteral("WUP");
    d.writes = true;
    d.frames.writeRequest = [](int stationId, std::span<const int> addresses, quint16 raw) {
        return buildWupRequest(stationId, addresses[0], raw);
    };
    d.frames.writeReplyLength = WupReplyLength;
    // The writer sets this instead of readReply: it needs one word, not the reader's list of
    // registers.
    d.frames.writerReadReply = &parseWupWindowReply;
    return d;
}

UserParamCatalogLoad loadUserParamNames(double firmwareVersion)
{
    const QString fileName = userParamListFileName(firmwareVersion);
    const QString path = ProgramFolder::dataFilePath(fileName);
    if (!path.isEmpty())
        return loadUserParamCatalogFile(path, userParamCount(firmwareVersion));
    UserParamCatalogLoad load;
    // A file that was not found still gives a full-size catalog of empty names, as a failed load
    // does, so the caller can go on with it and show the problem text.
    load.catalog.resize(userParamCount(firmwareVersion));
    load.problem = QStringLiteral("%1 is in none of these folders:\n").arg(fileName) +
                   ProgramFolder::dataFolders().join(QLatin1Char('\n'));
    return load;
}
