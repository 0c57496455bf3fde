/*
 * Sends a file card on to the picked people and groups, either by pointing at the copy the server
 * holds or by uploading a local file first. start() picks the way from the decoded link and asks
 * for the targets; a local file then passes through uploadAndSend() and uploaded(). Both ways meet
 * in send(), which builds one card body and, for each target, queues a packet, writes the records
 * and reports the message. While the flow lives, each way out emits finished().
 */
#include "forwardflow.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatsession.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/forwarddialogs.h"
#include "Chat/Engine/messageevents.h"
#include "Data/Store/messagestore.h"
#include "Data/datamanager.h"
#include "Data/groupdata.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Group/Engine/groupmanager.h"
#include "Network/filesocketforchat.h"
#include "Network/loginvalues.h"
#include "Network/newuuid.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QVariantMap>

ForwardFlow::ForwardFlow(ChatManager &chat, ForwardDialogs &dialogs, ChatSession &session, MessageEvents &events,
                         QObject *parent)
    : QObject(parent)
    , m_chat(&chat)
    , m_dialogs(dialogs)
    , m_session(session)
    , m_events(events)
{
}

ForwardFlow::~ForwardFlow() = default;

void ForwardFlow::warn(const QString &message)
{
    m_dialogs.warn(message);
}

void ForwardFlow::start(const QByteArray &data)
{
    if (m_session.isOffline()) {
        warn(ChatManager::tr("You are offline, can not send messages."));
        emit finished();
        return;
    }
    // The percent signs are undone before the JSON is read: %7B%22size%22%3A5%7D becomes
    // {"size":5}, and size is then read as 5.
    const QVariantMap link =
        QJsonDocument::fromJson(QByteArray::fromPercentEncoding(data, '%')).toVariant().toMap();

    // Only the presence of the key counts here; its value is not read.
    if (!link.contains(QStringLiteral("path"))) {
        // The picker may outlive the flow.
        const QPointer<ForwardFlow> self(this);
        m_dialogs.pickForwardTargets([self, link](const QStringList &picks) {
            if (!self)
                return;
            if (!picks.isEmpty()) {
                self->send(link.value(QStringLiteral("file")).toString(), link.value(QStringLiteral("size")).toULongLong(),
                     link.value(QStringLiteral("ip")).toString(), quint16(link.value(QStringLiteral("port")).toUInt()),
                     link.value(QStringLiteral("folder")).toBool(), link.value(QStringLiteral("guid")).toString(),
                     picks, QString(), false);
            }
            emit self->finished();
        });
        return;
    }

    // The local file is the one recorded for that message here, never a path
    // the message itself names.
    const QString path = m_chat->store().attachments().attachmentPath(link.value(QStringLiteral("msg")).toString());
    // The existence test also accepts a folder, which uploadAndSend() tells apart later.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        warn(ChatManager::tr("The file has been removed."));
        emit finished();
        return;
    }
    const QPointer<ForwardFlow> self(this);
    m_dialogs.pickForwardTargets([self, path](const QStringList &picks) {
        if (!self)
            return;
        if (picks.isEmpty()) {
            emit self->finished();
            return;
        }
        // No finished() here, since the flow goes on with the transfer and uploaded() ends it.
        self->uploadAndSend(path, picks);
    });
}

void ForwardFlow::uploadAndSend(const QString &path, const QStringList &picks)
{
    const LoginValues *values = m_chat->loginValues();
    const QString transferId = newUuid();
    // The transfer is a child of the flow and is destroyed with it. Its id doubles as the file's
    // id when the server assigns none.
    m_transfer = new FileSocketForChat(transferId, values->fileServerHost, values->fileServerPort, this);
    m_transfer->siteId = values->siteId;
    const QFileInfo info(path);
    const bool folder = info.isDir();
    // For a folder path that ends in a slash, such as /a/b/, fileName() is empty, while
    // dir().dirName() gives b.
    const QString fileName = folder ? info.dir().dirName() : info.fileName();
    // Connected before the upload starts, so that even a quick end is noticed. The flow as context
    // object makes the call run in the flow's own thread, and the captured copies keep the picks
    // until then.
    connect(m_transfer, &QThread::finished, this,
            [this, path, fileName, folder, picks] { uploaded(path, fileName, folder, picks); });
    m_dialogs.showUploadProgress(m_transfer);
    m_transfer->upload(path, fileName, transferId, true);
}

void ForwardFlow::uploaded(const QString &path, const QString &fileName, bool folder, const QStringList &picks)
{
    // The member is cleared first, but the object must stay readable to the end of this method for
    // its state, ids, size and address. That is why it is released with deleteLater() and not
    // deleted at once.
    FileSocketForChat *transfer = m_transfer;
    m_transfer = nullptr;
    transfer->deleteLater();
    // The thread finishes after a failure as well, so only the state tells whether there is a file
    // to send.
    if (transfer->transferState != FileSocketForChat::Done) {
        warn(ChatManager::tr("Failed to upload file."));
        emit finished();
        return;
    }
    // The server may keep the file under an id of its own.
    const QString fileId = transfer->fguid.isEmpty() ? transfer->transferId : transfer->fguid;
    send(fileName, transfer->totalBytes, transfer->hostName, transfer->port, folder, fileId, picks, path, true);
    emit finished();
}

void ForwardFlow::send(const QString &fileName, quint64 size, const QString &host, quint16 port, bool folder,
                       const QString &fileId, const QStringList &picks, const QString &localPath, bool upload)
{
    const QString subject = ChatManager::tr("[File]");
    // The texts are escaped so that a quote or bracket in a file name cannot end the attribute or
    // the element. All values go into one arg() call, which replaces in a single pass: a file name
    // containing %2 is kept as it is, where chained calls would replace it.
    const QString body =
        QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />"
                       "<File name=\"%1\" size=\"%2\" fshost=\"%3:%4\" type=\"%5\">%1;%6</File></VMF>")
            .arg(fileName.toHtmlEscaped(), QString::number(size), host.toHtmlEscaped(), QString::number(port),
                 folder ? QStringLiteral("1") : QStringLiteral("0"), fileId.toHtmlEscaped());
    const QString ownId = m_chat->ownUserId();
    const LoginValues *values = m_chat->loginValues();
    const ChatContext context = m_chat->context();
    RecentManager &recent = context.recent();
    const QString personPrefix = QStringLiteral("Person@");
    const QString groupPrefix = QStringLiteral("Group@");

    // A key is a prefix and an id: Person@42 gives the person 42. Keys with neither prefix are
    // skipped.
    for (const QString &key : picks) {
        if (key.startsWith(personPrefix)) {
            const QString id = key.mid(personPrefix.size());
            // An uploaded file is not sent to the user's own id, whereas a forward by reference to
            // it goes through.
            if (upload && id == ownId)
                continue;
            // Each target gets a message id of its own, which ties together the packet, the log,
            // the recent list, the event and, after an upload, the file record.
            const QString msgId = newUuid();
            m_chat->addMsgSendMsgPacket(id, context.people().getPersonData(id)->name(), msgId, subject, body, 0);
            const QDateTime time = m_chat->now();
            if (upload)
                m_chat->addFileLog(fileName, size, msgId, localPath, true);
            LogEntry entry = LogEntry::outgoing(id, msgId, time, body, subject);
            if (upload)
                entry.receivers = id;
            m_chat->addLog(entry);
            recent.updateItem(time, RecentManager::Person, msgId, id, subject, 0);
            // Reported last, when the log and the recent list already have the message.
            m_events.messageSending(false, id, msgId, time, body);
        } else if (key.startsWith(groupPrefix)) {
            const QString id = key.mid(groupPrefix.size());
            const QString msgId = newUuid();
            if (upload)
                m_chat->addFileLog(fileName, size, msgId, localPath, true);
            m_chat->addGroupSendMsgPacket(id, msgId, subject, body, 0);
            // A group without a record still gets the message; it is only logged with an empty
            // name.
            GroupData *record = context.group(id);
            const QDateTime time = m_chat->now();
            m_chat->addGroupLog(id, record ? record->name() : QString(), msgId, time, body, subject, true,
                                ChatManager::Sending, ownId, values->displayName, 0, 0, 0);
            recent.updateItem(time, RecentManager::Group, msgId, id, subject, 0);
            m_events.messageSending(true, id, msgId, time, body);
        }
    }
}
