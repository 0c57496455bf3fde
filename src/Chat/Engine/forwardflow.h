#ifndef FORWARDFLOW_H
#define FORWARDFLOW_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class ChatManager;
class ChatSession;
class FileSocketForChat;
class ForwardDialogs;
class MessageEvents;

// One forward of a file or folder card to people and groups the user picks:
// by reference to the server's copy, or, for a file kept here, after a new
// upload. Every step waits for its answer in the event loop; finished() ends
// the flow whatever became of it.
class ForwardFlow : public QObject
{
    Q_OBJECT

public:
    ForwardFlow(ChatManager &chat, ForwardDialogs &dialogs, ChatSession &session, MessageEvents &events,
                QObject *parent = nullptr);
    ~ForwardFlow() override;

    // The card's link, percent-encoded JSON.
    void start(const QByteArray &link);

signals:
    void finished();

private:
    void uploadAndSend(const QString &path, const QStringList &picks);
    void uploaded(const QString &path, const QString &fileName, bool folder, const QStringList &picks);
    void send(const QString &fileName, quint64 size, const QString &host, quint16 port, bool folder,
              const QString &fileId, const QStringList &picks, const QString &localPath, bool upload);
    void warn(const QString &message);

    ChatManager *m_chat;
    ForwardDialogs &m_dialogs;
    ChatSession &m_session;
    MessageEvents &m_events;
    FileSocketForChat *m_transfer = nullptr; // follows this flow
};

#endif // FORWARDFLOW_H
