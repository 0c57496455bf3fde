#ifndef GROUPCHATDIALOG_H
#define GROUPCHATDIALOG_H

#include "Chat/basechatwidget.h"

// The group chat page.
class GroupChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit GroupChatDialog(QString groupId, QWidget *parent = nullptr);
    ~GroupChatDialog() override;
};

#endif // GROUPCHATDIALOG_H
