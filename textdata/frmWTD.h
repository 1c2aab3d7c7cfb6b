#pragma once

#include "windows/RegisterWindow.h"

// "WTD": reads one text and writes one. A text is written whole or not at all: one that takes
// more bytes than a text holds, or has characters the PC's code page cannot hold, is refused.
class frmWTD : public RegisterWindow
{
    Q_OBJECT
public:
    explicit frmWTD(const LinkSettings &settings, QWidget *parent = nullptr);

protected:
    void showBlock(const QByteArray &block) override;
    std::optional<QByteArray> writeRequest(const QList<int> &addresses) override;
};
