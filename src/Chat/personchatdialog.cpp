#include "personchatdialog.h"

PersonChatDialog::PersonChatDialog(QString userId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Person, std::move(userId), parent)
{
}

PersonChatDialog::~PersonChatDialog() = default;
