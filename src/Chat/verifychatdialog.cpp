#include "verifychatdialog.h"

VerifyChatDialog::VerifyChatDialog(QString verifyId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Verify, std::move(verifyId), parent)
{
}

VerifyChatDialog::~VerifyChatDialog() = default;
