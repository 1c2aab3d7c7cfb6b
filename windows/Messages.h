#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message the program shows goes through here: a modal box with one OK button. Tests
// install a handler that records the texts instead.
class Messages
{
public:
    using Handler = std::function<void(QWidget *parent, const QString &text)>;

    static void show(QWidget *parent, const QString &text);
    // An empty handler returns to message boxes.
    static void setHandler(Handler handler);

    static QString communicationErrorText() { return QStringLiteral("Communication Error."); }
    static QString selectRegNo() { return QStringLiteral("Select RegNo."); }
    static QString inputRegNo() { return QStringLiteral("Input RegNo."); }
    static QString inputPtnNo() { return QStringLiteral("Input PtnNo."); }
    static QString inputSegNo() { return QStringLiteral("Input SegNo."); }
    // "RegNo(1 ~ 512)", "PtnNo(1 ~ 300)", "SegNo(1 ~ 100)".
    static QString numberRange(const char *box, int low, int high)
    {
        return QStringLiteral("%1(%2 ~ %3)").arg(QLatin1String(box)).arg(low).arg(high);
    }
    // What "All Read" of a pattern says above pattern 300, in the controller's own words.
    static QString allReadPatternAbove300() { return QStringLiteral("PtnNo(1 부터 300)"); }
    static QString singleRegisterToWrite()
    {
        return QStringLiteral("Select a single RegNo. to write (not 0).");
    }
    static QString portOpenFailedText(int portNumber, const QString &reason);
    static QString portLostText(int portNumber, const QString &reason);
    // `problem` names the name list and what is wrong with it ("UP220.TXT: 3 of 512 lines").
    static QString nameListProblem(const QString &problem)
    {
        return QStringLiteral("Not every register name could be read.\n") + problem;
    }
    // `range` is "lo ~ hi" in engineering units.
    static QString writeValueOutOfRange(const QString &range)
    {
        return QStringLiteral("Write Value out of range: ") + range;
    }
    // A text to be written that does not fit its field of `maxBytes` bytes.
    static QString textTooLong(qsizetype byteCount, qsizetype maxBytes)
    {
        return QStringLiteral("The text takes %1 bytes; a text holds at most %2 bytes.")
            .arg(byteCount)
            .arg(maxBytes);
    }
    // A text to be written with characters the PC's code page has no place for.
    static QString textNotInCodePage(int codePage)
    {
        return QStringLiteral("The text has characters that code page %1 cannot hold.")
            .arg(codePage);
    }
};
