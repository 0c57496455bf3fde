#include "verifychatdialog.h"

VerifyChatDialog::VerifyChatDialog(QString verifyId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Verify, std::move(verifyId), parent)
{
}

VerifyChatDialog::~VerifyChatDialog() = default;

void VerifyChatDialog::addBox(const QString &userId, const QString &userName, const QString &msgId,
                              const QString &groupId, const QString &content, const QDateTime &time, int state,
                              bool ownRequest)
{
    m_entries.prepend({userId, userName, msgId, groupId, content, time, state, ownRequest});
}

void VerifyChatDialog::updateState(const QString &msgId, int state)
{
    for (Entry &entry : m_entries) {
        if (entry.msgId == msgId) {
            entry.state = state;
            return;
        }
    }
}
