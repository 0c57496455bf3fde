#ifndef RECVBULKMESSDIALOG_H
#define RECVBULKMESSDIALOG_H

#include "Chat/Bulk/bulkreaderlist.h"
#include "Network/chatfileinfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

class BaseModel;
class ChatManager;
class DepNode;
class OrgTreeView;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class RecvBulkMessageThread;
class StyleTextBrowser;
class baseProxyModel;

// A stored bulk message, sent or received: its receivers split into those
// who read it and the others, its body, and its file attachments with
// Download and Forward; "Send again" for the user's own, "Reply" otherwise.
class RecvBulkMessDialog : public QWidget
{
    Q_OBJECT

public:
    explicit RecvBulkMessDialog(ChatManager &chat, QWidget *parent = nullptr);
    ~RecvBulkMessDialog() override;

    // Fills the view once. droppedFiles: files the body named past those the
    // store kept of it, counted in the line that says the list is cut.
    void display(const QDateTime &time, const QString &msgId, const QString &content, const QString &senderId,
                 const QString &receivers, const QString &attachments, const QString &subject,
                 int droppedFiles = 0);
    // The reader list; kind 1 names readers (';'-separated ids). Ids that are
    // not receivers are ignored, and no more entries are read than there are
    // receivers: the line under the tree counts the others.
    void populateModel(int kind, const QString &readers);
    // The same for the server's answer as it came, read on a worker; the
    // tree changes when it is read, unless a later list came first.
    void populateFromReply(int kind, const QByteArray &readers);
    // One receiver read the message.
    void updateModelItem(const QString &userId, const QString &name);

    QStringList readIds() const;
    QStringList unreadIds() const;
    int receiverCount() const { return m_receiverCount; }
    const QList<struct_DownInfo> &attachments() const { return m_attachments; }
    // Rows of the attachment list made in one turn of the event loop: each
    // asks for the icon of its file's type, which costs for a type not seen.
    static constexpr int RowsPerTurn = 100;

    // The folder the attachments go to, empty when none is chosen; an empty
    // chooser restores the dialog.
    using FolderChooser = std::function<QString(QWidget *parent)>;
    static void setFolderChooser(FolderChooser chooser);

    OrgTreeView *treeView() const { return m_tree; }
    QListWidget *attachmentList() const { return m_list; }
    StyleTextBrowser *messageBrowser() const { return m_browser; }
    QToolButton *forwardButton() const { return m_forward; }
    QToolButton *downloadButton() const { return m_download; }
    QPushButton *sendAgainButton() const { return m_sendAgain; }
    QPushButton *replyButton() const { return m_reply; }
    QLabel *receiversLabel() const { return m_receiversLabel; }
    // Says how many attachments were left out of a list cut short; hidden otherwise.
    QLabel *cutLabel() const { return m_cutLabel; }
    // Says how many entries of the reader list were not read; hidden otherwise.
    QLabel *readersCutLabel() const { return m_readersCutLabel; }

signals:
    void sgnDownloadFile(const struct_DownInfo &info, const QString &text);

public slots:
    void onDownloadFile(const struct_DownInfo &info, const QString &text);
    void OnBtnforwardPressed();
    void OnBtnDownPressed();
    void OnBtnReSendPressed();
    void OnBtnReplyPressed();
    void onDownError(const QString &fileName, const QString &text);

private:
    void buildForm();
    // The steps of the form: the receivers, and the message with its
    // attachments and buttons.
    void buildReceiverTree(QWidget *background);
    QVBoxLayout *buildMessageColumn(QWidget *background);
    // Renders the body and lists its files.
    void appendMessage(const QString &msgId, const QString &senderId, const QDateTime &time, const QString &content);
    // Adds the members of the department and every one below to ids, each once.
    void collectMembers(const QString &departmentId, QStringList &ids, QSet<QString> &seen) const;
    void addReceiver(const QString &id, bool read);
    // The next rows of the attachment list; the rest after a turn.
    void buildRows();
    // Builds the tree from m_readers: "Readed" and "Unread" (split), or all
    // under "Unread".
    void rebuildTree(bool split);
    void applyReaders(int kind, const BulkReaderList &list);
    QString ownId() const;

    ChatManager *m_chat;
    BaseModel *m_model = nullptr;
    baseProxyModel *m_proxy = nullptr;
    DepNode *m_readNode = nullptr;
    DepNode *m_unreadNode = nullptr;
    QString m_senderId;
    QString m_msgId;
    QString m_receivers;
    QString m_content;
    QString m_subject;
    QString m_attachmentsText;
    QDateTime m_time;
    QMap<QString, bool> m_readers;
    int m_receiverCount = 0;
    QList<struct_DownInfo> m_attachments;
    int m_attachmentCount = 0;
    int m_droppedFiles = 0;
    QTimer *m_rowTimer = nullptr;
    RecvBulkMessageThread *m_downloadThread = nullptr;

    QLabel *m_receiversLabel = nullptr;
    QLabel *m_cutLabel = nullptr;
    QLabel *m_readersCutLabel = nullptr;
    quint64 m_readerLists = 0; // reader lists asked to be read; only the last counts
    OrgTreeView *m_tree = nullptr;
    StyleTextBrowser *m_browser = nullptr;
    QListWidget *m_list = nullptr;
    QToolButton *m_forward = nullptr;
    QToolButton *m_download = nullptr;
    QPushButton *m_sendAgain = nullptr;
    QPushButton *m_reply = nullptr;
};

#endif // RECVBULKMESSDIALOG_H
