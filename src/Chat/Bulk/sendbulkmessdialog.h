#ifndef SENDBULKMESSDIALOG_H
#define SENDBULKMESSDIALOG_H

#include "Text/outgoingmessage.h"

#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class BaseToolButton;
class ChatComposer;
class ChatManager;
class ExpressionWidget;
class InPutTextBrowser;
class QListView;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SendBulkMessageThread;
struct ImageInfo;
class searchModel;

// Writes one bulk message: receivers (people and whole departments),
// attached files, a rich body; Send uploads pictures and files, sends the
// message and stores it. The page swaps this view out once the server
// has taken the message.
class SendBulkMessDialog : public QWidget
{
    Q_OBJECT

public:
    SendBulkMessDialog(const QString &bulkId, ChatManager &chat, QWidget *parent = nullptr);
    ~SendBulkMessDialog() override;

    InPutTextBrowser *getInput() const;
    void initSendUserListView(const QList<QModelIndex> &rows);
    void initSendUserListViewByResend(const QString &receivers);

    // Persons then departments, each as listed.
    QStringList receiverPersons() const;
    QStringList receiverDepartments() const;
    // Local paths of the attached files, in list order.
    QStringList attachedPaths() const;
    // Attaches files in front of the others, in the given order, up to the
    // first one over the size limit; false when one was refused.
    bool attachFiles(const QStringList &paths);

    // Where the add tile asks for files; an empty chooser restores the dialog.
    using FilesChooser = std::function<QStringList(QWidget *parent)>;
    static void setFilesChooser(FilesChooser chooser);

    QListWidget *attachmentList() const { return m_attachments; }
    QListView *receiverList() const { return m_receivers; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *contactButton() const { return m_contact; }
    SendBulkMessageThread *uploadThread() const { return m_thread; }

signals:
    void sgnClose();

public slots:
    void on_toolButton_4_pressed();
    void onGrabScreen();
    void onQuickGrab();
    void onExpressionHide();
    void hideExpression();
    void onFontPressed();
    void onExpressionSelected(const QString &code, const QString &path);
    void onDeleteItemsBtnClicked(const QModelIndex &index);
    void onDeleteItemsBtnClicked2(const QModelIndex &index);
    void on_toolButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    // The steps of the form: the tools, the input with the attachments and
    // the buttons, the receivers.
    QWidget *buildToolbar(QWidget *background);
    QVBoxLayout *buildEditing(QWidget *background);
    void buildReceivers(QWidget *background);
    bool overSizeLimit(qint64 size) const;
    void addPerson(const QString &id);
    void addDepartment(const QString &id, const QString &name = QString());
    void insertFileTile(int position, const QString &path);
    // Uploads what the body and the list name; false when it failed.
    bool upload(const QStringList &paths, const QStringList &guids, const QList<ImageInfo> &images);
    // Sends the message taken from the input box once its pictures' upload
    // bytes are made.
    void sendOutgoing();
    void warn(const QString &text);
    QString ownId() const;

    QString m_bulkId;
    ChatManager *m_chat;
    ChatComposer *m_composer = nullptr;
    BaseToolButton *m_fontButton = nullptr;
    QToolButton *m_emoticonButton = nullptr;
    QPointer<ExpressionWidget> m_expression;
    searchModel *m_model = nullptr;
    QListView *m_receivers = nullptr;
    QListWidget *m_attachments = nullptr;
    QToolButton *m_contact = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_send = nullptr;
    SendBulkMessageThread *m_thread = nullptr;
    // Taken at Send and waiting for its pictures: a second Send meanwhile
    // sends nothing more.
    QPointer<OutgoingMessage> m_outgoing;
};

#endif // SENDBULKMESSDIALOG_H
