#include "groupchatdialog.h"

GroupChatDialog::GroupChatDialog(QString groupId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Group, std::move(groupId), parent)
{
}

GroupChatDialog::~GroupChatDialog() = default;
