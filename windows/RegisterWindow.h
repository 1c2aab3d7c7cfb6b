#pragma once

#include "windows/CommandWindow.h"
#include "windows/RegisterWindowDescription.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

// A register window built from its description: number boxes, a "One Read" frame with "Read",
// Read Value and Real Value, and either an "All Read" frame with a grid (a reading window) or
// a "Write Value" box with "Write" (a writing window). Every test of a box runs before the
// port is looked at, and a failing test sends nothing. A reading window tells a one-register
// reply from an all-register one by the register echo; a writing window tells its read reply
// from the write acknowledgement by the command echo.
class RegisterWindow : public CommandWindow
{
    Q_OBJECT
public:
    RegisterWindow(const LinkSettings &settings, QWidget *parent,
                   RegisterWindowDescription description);

    // Null in a writing window.
    RegisterTableModel *gridModel() const { return m_model; }

protected:
    // What differs for texts: the reply's one value, the All Read request and reply, and the
    // write request (nothing after showing why it cannot be sent).
    virtual void showBlock(const QByteArray &block);
    virtual void requestAll();
    virtual std::optional<QByteArray> writeRequest(const QList<int> &addresses);

    QLabel *readValueField() const { return m_readValue; }
    QLineEdit *writeValueBox() const { return m_writeValue; }
    int readValueColumn() const;

private:
    // The window's parts, top to bottom, then the order Tab takes through them.
    void buildTopRow(QVBoxLayout *layout);
    void buildOneRegisterFrame(QVBoxLayout *layout);
    void buildAllRegisterFrame(QVBoxLayout *layout);
    void chainTabs();

    // The box's text by the number-entry rule, fraction kept.
    double boxNumber(int box) const;
    // The register box's number.
    double registerNumber() const { return boxNumber(static_cast<int>(m_boxes.size()) - 1); }
    // Runs `checks`; false after showing the first failing one's message.
    bool passes(const QList<BoxCheck> &checks);
    // Every box rounded half to even, the register last, or `registerOverride` in its place.
    QList<int> addresses(std::optional<int> registerOverride = std::nullopt) const;
    void showOneWord(quint16 raw);
    // Fills the grid's value columns from register 1 on with the words that arrived.
    void showAllWords(const QList<quint16> &words);

    void onRead();
    void onAllRead();
    void onWrite();

    const RegisterWindowDescription m_description;
    QList<QLineEdit *> m_boxes;
    QPushButton *m_read = nullptr;
    QLabel *m_readValue = nullptr;
    QLabel *m_realValue = nullptr;
    QPushButton *m_allRead = nullptr;
    QTableView *m_grid = nullptr;
    RegisterTableModel *m_model = nullptr;
    QLineEdit *m_writeValue = nullptr;
    QPushButton *m_write = nullptr;
    QPushButton *m_close = nullptr;
};
