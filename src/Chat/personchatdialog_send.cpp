// Sending, message actions, files and pictures of the one-to-one page.
#include "personchatdialog.h"

#include "Chat/chatcomposer.h"
#include "Chat/vmfbody.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/recentmanager.h"
#include "Network/commonsocket.h"
#include "Network/imagesocketthreadforupload.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/Grab/snipmanager.h"
#include "Tool/fontcolordialog.h"
#include "Tool/qbasemessagebox.h"
#include "Workstation/basetoolbutton.h"
#include "Workstation/tabwidget_recent.h"
#include "Data/storedtime.h"
#include "velapplication.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace {

constexpr int SignFlag = 0x20000;
constexpr int MaxCollectedChars = 2048;

ChatManager *chat()
{
    VelApplication *app = VelApplication::instance();
    return app ? app->chatManager() : nullptr;
}

CommonSocket *socket()
{
    VelApplication *app = VelApplication::instance();
    return app ? app->socket() : nullptr;
}

void updateRecent(const QDateTime &time, const QString &msgId, const QString &peerId, const QString &subject)
{
    VelApplication *app = VelApplication::instance();
    DataManager *data = app ? app->dataManager() : nullptr;
    if (data && data->recentManager())
        data->recentManager()->updateItem(time, RecentManager::Person, msgId, peerId, subject, 0);
}

// Ends the pressed look of a button whose press opened something modal.
void releaseButton(QAbstractButton *button)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

} // namespace

void PersonChatDialog::warn(const QString &text)
{
    QBaseMessageBox box(this, QBaseMessageBox::TipBox);
    box.setTypeAndText(text, QBaseMessageBox::warn);
    box.exec();
}

bool PersonChatDialog::isOffline() const
{
    VelApplication *app = VelApplication::instance();
    return !app || app->userState() == VelApplication::StateOffline;
}

void PersonChatDialog::focusInput()
{
    window()->activateWindow();
    QTimer::singleShot(0, m_composer->input(), [input = m_composer->input()] { input->setFocus(); });
}

void PersonChatDialog::onSendMessageButtonClicked()
{
    SendMessage(m_signButton->isChecked());
}

void PersonChatDialog::SendMessage(bool needSign)
{
    InPutTextBrowser *input = m_composer->input();
    if (input->document()->isEmpty()) {
        warn(tr("Your message cannot be blank."));
        return;
    }
    if (isOffline()) {
        warn(tr("You are offline, can not send messages."));
        return;
    }
    const QString msgId = VelApplication::createUuid();
    QString body;
    QString subject;
    QList<ImageInfo> pictures;
    input->toVmfBody(body, subject, pictures);
    if (!pictures.isEmpty()) {
        const LoginValues &login = VelApplication::instance()->loginValues();
        auto upload = std::make_unique<ImageSocketThreadForUpLoad>(login.fileServerHost, login.fileServerPort);
        upload->siteId = login.siteId;
        upload->upload(pictures);
        upload->wait();
        for (int index : qAsConst(upload->uploadedIndexes)) {
            if (index < 0 || index >= pictures.size())
                continue;
            const ImageInfo &picture = pictures.at(index);
            const QString stored = upload->storedIds.value(index);
            if (!stored.isEmpty() && stored != picture.fileId)
                body = VmfBody::replaceFileId(body, picture.fileId, stored);
            if (ChatManager *manager = chat())
                manager->addFileLog(picture.fileName, quint64(picture.data.size()), msgId, picture.localPath, true);
        }
    }
    int flag = 0;
    if (needSign) {
        subject = VmfBody::needSignWord();
        flag = SignFlag;
    }
    onSendMessageTriggered(msgId, subject, body, flag);
    input->clear();
    input->clearGif();
}

void PersonChatDialog::onSendMessageTriggered(const QString &msgId, const QString &subject, const QString &body,
                                              int flag)
{
    ChatManager *manager = chat();
    if (manager)
        manager->addMsgSendMsgPacket(m_chatId, m_peerName, msgId, subject, body, flag);
    const QDateTime now = QDateTime::currentDateTime();
    if (manager) {
        manager->addLog(m_chatId, msgId, now, body, subject, true, ChatManager::Sending, 0, QString(), QString(), flag,
                        QString(), 0);
    }
    updateRecent(now, msgId, m_chatId, subject);
    displaySendMessage(0, msgId, now, body, ChatManager::Sending, false, flag, false);
}

void PersonChatDialog::onResend(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Msg_Content, Msg_Subject FROM vel_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    // Through the engine, so that the resend gets an acknowledgement deadline
    // of its own and the spinner cannot run for ever. A sign request is not
    // repeated.
    if (ChatManager *manager = chat()) {
        manager->addMsgSendMsgPacket(m_chatId, m_nameLabel->text(), msgId, query.value(1).toString(),
                                     query.value(0).toString(), 0);
        manager->sqlUpdateState(msgId, ChatManager::Sending);
    }
}

void PersonChatDialog::onWithdraw(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT User_ID, Msg_Content, Send_Time FROM vel_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    QStringList fileIds;
    StyleTextBrowser::foundFileInMessage(fileIds, query.value(1).toString());
    if (CommonSocket *connection = socket()) {
        connection->addCmdMsgWithdraw(query.value(0).toString(), msgId, fileIds, QString(),
                                      StoredTime::parse(query.value(2).toString()));
    }
}

void PersonChatDialog::addCollectionMsg(QString msgId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT User_ID, Msg_Content FROM vel_Msg WHERE Msg_ID = ?"));
    query.addBindValue(msgId);
    if (!query.exec() || !query.next())
        return;
    const QString content = query.value(1).toString();
    if (content.size() > MaxCollectedChars)
        return;
    VelApplication *app = VelApplication::instance();
    DataManager *data = app ? app->dataManager() : nullptr;
    PersonData *person = data ? data->findPersonData(query.value(0).toString()) : nullptr;
    if (!person)
        return;
    if (CommonSocket *connection = socket())
        connection->addCollectMsgPacket(query.value(0).toString(), person->name(), person->name(), content);
}

void PersonChatDialog::onClearChat()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("DELETE FROM vel_Msg WHERE User_ID = ?"));
    query.addBindValue(m_chatId);
    query.exec();
    m_view->clear();
    m_messages.clear();
    m_moreHistory = false;
    VelApplication *app = VelApplication::instance();
    DataManager *data = app ? app->dataManager() : nullptr;
    if (data && data->recentManager())
        data->recentManager()->cheanChat(RecentManager::Person, m_chatId);
}

void PersonChatDialog::onQuickReplyBtnPressed()
{
    QMenu menu;
    VelApplication *app = VelApplication::instance();
    if (app && app->settings()) {
        for (const QString &phrase : qAsConst(app->settings()->m_quickReplies)) {
            if (phrase.isEmpty())
                continue;
            QAction *action = menu.addAction(phrase);
            action->setData(phrase);
            connect(action, &QAction::triggered, this, &PersonChatDialog::onQuickReply);
        }
    }
    menu.addSeparator();
    connect(menu.addAction(tr("Add reply phrase")), &QAction::triggered, this, &BaseChatWidget::onAddQuickReply);
    menu.exec(m_quickReplyButton->mapToGlobal(QPoint(0, 0)));
    releaseButton(m_quickReplyButton);
}

void PersonChatDialog::onQuickReply()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    m_composer->input()->textCursor().insertText(action->data().toString());
    SendMessage(m_signButton->isChecked());
}

void PersonChatDialog::onFontPressed()
{
    FontColorDialog *bar = m_composer->fontBar();
    const QList<int> sizes = m_splitter->sizes();
    const int height = bar->sizeHint().height();
    if (m_fontButton->isChecked()) {
        m_composer->showFontBar(false);
        m_splitter->setSizes({sizes.at(0) + height, sizes.at(1) - height});
    } else {
        m_composer->showFontBar(true);
        m_splitter->setSizes({sizes.at(0) - height, sizes.at(1) + height});
        QScrollBar *scroll = m_view->verticalScrollBar();
        scroll->setValue(scroll->value() + bar->height());
    }
    releaseButton(m_fontButton);
}

void PersonChatDialog::fontColorDialogOperated()
{
    VelApplication *app = VelApplication::instance();
    FontColorDialog *bar = m_composer->fontBar();
    if (app && app->settings())
        app->settings()->setTextInfo(bar->fontFamily(), bar->pointSize());
}

void PersonChatDialog::onSendFile()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path;
    if (action->data().toInt() == 0 && action->data().isValid()) {
        path = QFileDialog::getOpenFileName(this, tr("Select file"), start);
    } else if (action->data().toInt() == 1) {
        path = QFileDialog::getExistingDirectory(this, tr("Select folder"), start, QFileDialog::ShowDirsOnly);
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
    }
    if (!path.isEmpty())
        onSendFile(path);
}

void PersonChatDialog::onSendFile(const QString &path)
{
    VelApplication *app = VelApplication::instance();
    const DataManager *data = app ? app->dataManager() : nullptr;
    const QString limit = data ? data->m_attachSizeLimit : QStringLiteral("-1");
    if (limit != QLatin1String("-1")) {
        // A folder goes out as the zip of its contents, so its contents count;
        // the bytes of a large limit do not fit in 32 bits.
        const QFileInfo info(path);
        const qint64 size = info.isDir() ? InPutTextBrowser::dirFileSize(path) : info.size();
        if (size > limit.toLongLong() * qint64(1048576)) {
            warn(tr("File can not send becauseof size!"));
            return;
        }
    }
    if (isOffline()) {
        warn(tr("You are offline, can not send messages."));
        return;
    }
    m_view->addBeginUpload(m_view->endCursor(), m_view->lastTime(), VelApplication::createUuid(),
                           app->loginValues().userId, path, QDateTime::currentDateTime());
    m_view->scrollToBottom();
}

void PersonChatDialog::onFileUploaded(const QString &msgId, const struct_UpInfo &info)
{
    const QString body = VmfBody::fileMessage(info.fileName, info.size, info.host, info.port, info.isFolder,
                                              info.fileId);
    const QString subject = VmfBody::fileWord();
    ChatManager *manager = chat();
    if (!manager)
        return;
    manager->addFileLog(info.fileName, info.size, msgId, info.localPath, true);
    manager->addMsgSendMsgPacket(m_chatId, m_peerName, msgId, subject, body, 0);
    const QDateTime now = QDateTime::currentDateTime();
    manager->addLog(m_chatId, msgId, now, body, subject, true, ChatManager::Sending, 0, QString(), QString(), 0,
                    QString(), 0);
    updateRecent(now, msgId, m_chatId, subject);
}

void PersonChatDialog::insertPicture(const QImage &image)
{
    if (image.isNull())
        return;
    QApplication::clipboard()->setImage(image);
    InPutTextBrowser *input = m_composer->input();
    QTextCursor cursor = input->textCursor();
    input->insertScaledImage(cursor, image, 100, 84, QString());
    focusInput();
}

void PersonChatDialog::onGrabScreenPressed()
{
    // A menu must have closed, and a hidden panel gone from the screen,
    // before the capture starts.
    const bool fromMenu = qobject_cast<QAction *>(sender()) != nullptr;
    VelApplication *app = VelApplication::instance();
    const bool hideWindow = app && app->settings() && app->settings()->m_grabWithoutWindow;
    QPointer<QWidget> panel = window();
    const QRect geometry = panel->geometry();
    if (hideWindow)
        panel->hide();
    const int delay = fromMenu ? 150 : (hideWindow ? 10 : 0);
    QTimer::singleShot(delay, this, [this, panel, geometry, hideWindow] {
        SnipManager snip;
        const QImage picture = snip.getPixmap(this);
        if (hideWindow && panel) {
            panel->show();
            panel->setGeometry(geometry);
        }
        insertPicture(picture);
    });
}

void PersonChatDialog::onQuickGrab()
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    if (!tab)
        return;
    const QStringList current = tab->getCurrentChatId().split(QLatin1Char('@'));
    if (current.size() < 2 || current.at(0) != QLatin1String("Person") || current.at(1) != m_chatId)
        return;
    insertPicture(QApplication::clipboard()->image());
}

void PersonChatDialog::onExpressionSelected(QString code, QString imagePath)
{
    m_composer->input()->insertGif(code, imagePath);
    focusInput();
}

void PersonChatDialog::oncustomExpressionSelected(QString path)
{
    if (path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".GIF"))) {
        m_composer->input()->insertGif(path, path);
        focusInput();
        return;
    }
    InPutTextBrowser *input = m_composer->input();
    QTextCursor cursor = input->textCursor();
    input->insertScaledImage(cursor, QImage(path), 100, 84, QString());
    focusInput();
}
