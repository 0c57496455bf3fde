/*
 * Ties one request to the dialog that sent it. start() stores the packet's address; the
 * directory's finished signal and the socket's failure signal may concern other requests, so both
 * handlers drop an answer whose address differs. A match ends the wait in finish() and becomes
 * created() or refused(), which the constructor has joined to the dialog.
 */
#include "pendingcreate.h"

#include "Data/datamanager.h"
#include "Network/commonsocket.h"
#include "Network/packet.h"
#include "Tool/qbasemessagebox.h"

#include <QDialog>

namespace {

// What a request lost with its connection says to the user.
constexpr int NetworkUnreachable = 10051;

} // namespace

PendingCreate::PendingCreate(DataManager &directory, bool discussion, QWidget *okButton, QDialog *dialog)
    : QObject(dialog)
    , m_okButton(okButton)
{
    connect(this, &PendingCreate::created, dialog, &QDialog::accept);
    connect(this, &PendingCreate::refused, dialog, [dialog](const QString &error) {
        QBaseMessageBox::tell(dialog, error, QBaseMessageBox::warn);
    });
    connect(&directory, discussion ? &DataManager::sgnCreateDiscussionFinished : &DataManager::sgnCreateGroupFinished,
            this, &PendingCreate::onFinished);
    connect(directory.socket(), &CommonSocket::requestFailed, this, &PendingCreate::onRequestFailed);
}

void PendingCreate::start(const Packet *request)
{
    m_request = request;
    if (m_okButton)
        m_okButton->setEnabled(false);
}

void PendingCreate::finish()
{
    m_request = nullptr;
    if (m_okButton)
        m_okButton->setEnabled(true);
}

void PendingCreate::onFinished(const Packet *request, bool created, const QString &error)
{
    // The request lives until its answer has been told, so no other request
    // can share its address meanwhile.
    if (!m_request || request != m_request)
        return;
    // Comes before the signals, since a slot may start another request, or delete the dialog and
    // this child with it.
    finish();
    if (created)
        emit this->created();
    else
        emit refused(error);
}

void PendingCreate::onRequestFailed(Packet *request)
{
    if (!m_request || request != m_request)
        return;
    finish();
    emit refused(CommonSocket::getErrorString(NetworkUnreachable));
}
