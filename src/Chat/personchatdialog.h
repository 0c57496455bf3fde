#ifndef PERSONCHATDIALOG_H
#define PERSONCHATDIALOG_H

#include "Chat/basechatwidget.h"

// The one-to-one chat page.
class PersonChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit PersonChatDialog(QString userId, QWidget *parent = nullptr);
    ~PersonChatDialog() override;
};

#endif // PERSONCHATDIALOG_H
