#ifndef VERIFYCHATDIALOG_H
#define VERIFYCHATDIALOG_H

#include "Chat/basechatwidget.h"

// The verification chat page.
class VerifyChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit VerifyChatDialog(QString verifyId, QWidget *parent = nullptr);
    ~VerifyChatDialog() override;
};

#endif // VERIFYCHATDIALOG_H
