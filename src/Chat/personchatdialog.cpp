#include "personchatdialog.h"

#include "Chat/chatcomposer.h"
#include "Data/appsettings.h"
#include "Data/contactsmanager.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/storedtime.h"
#include "Network/commonsocket.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Workstation/basetoolbutton.h"
#include "velapplication.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSqlQuery>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWheelEvent>

namespace {

int displayFlags(bool alreadyRead, int msgflag, bool appCard)
{
    return (alreadyRead ? 1 : 0) | ((msgflag >> 14) & 8) | (appCard ? 16 : 0);
}

constexpr int AppCardType = 5;

QString ownUserId()
{
    VelApplication *app = VelApplication::instance();
    return app ? app->loginValues().userId : QString();
}

QString ownName()
{
    VelApplication *app = VelApplication::instance();
    return app ? app->loginValues().displayName : QString();
}

BaseToolButton *toolButton(QWidget *parent, const QString &tip, const QString &image, bool toggle)
{
    auto *button = new BaseToolButton(parent);
    QIcon icon;
    const QString base = QStringLiteral(":/images/Chat/") + image;
    icon.addFile(base + QStringLiteral("_normal.png"), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(base + QStringLiteral("_hover.png"), QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(base + QStringLiteral("_pressed.png"), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(16, 16);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setCheckable(toggle);
    button->setToolTip(tip);
    return button;
}

QToolButton *headerButton(QWidget *parent, const QString &tip, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(22, 22);
    return button;
}

} // namespace

PersonChatDialog::PersonChatDialog(QString userId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Person, std::move(userId), parent)
    , m_typingTimer(new QTimer(this))
{
    m_typingTimer->setSingleShot(true);
    m_typingTimer->setInterval(TypingMsecs);
    m_typingTimer->setTimerType(Qt::CoarseTimer);
    setStyleSheet(QStringLiteral("QToolButton{border:none;background: transparent;}"
                                 "QToolButton:hover{background: #dbdbdb;}"));
    buildLayout();
    connect(m_typingTimer, &QTimer::timeout, m_typingLabel, &QWidget::hide);
    if (VelApplication *app = VelApplication::instance()) {
        connect(app, &VelApplication::sgnGrabFinished, this, &PersonChatDialog::onQuickGrab);
        if (DataManager *data = app->dataManager()) {
            // A lookup that would ask the server stays with the directory.
            if (PersonData *person = data->findPersonData(m_chatId)) {
                m_peerName = person->name();
                connect(person, &PersonData::contactChange, m_addContactButton, &QWidget::setHidden);
            }
            if (data->contactsManager() && data->contactsManager()->userMap().contains(m_chatId))
                m_addContactButton->hide();
        }
    }
    m_nameLabel->setText(m_peerName);
    loadLog();
    QTimer::singleShot(0, m_view, &StyleTextBrowser::scrollToBottom);
}

PersonChatDialog::~PersonChatDialog() = default;

void PersonChatDialog::buildLayout()
{
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setStyleSheet(
        QStringLiteral("QSplitter::handle{background-color:#e6e6e6;}QSplitter{background:#FFFFFF}"));
    m_view = new StyleTextBrowser(m_splitter, false);
    m_view->m_chatActions = true;
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view->setMinimumHeight(120);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &StyleTextBrowser::sgnResend, this, &PersonChatDialog::onResend);
    connect(m_view, &StyleTextBrowser::sgnWithdraw, this, &PersonChatDialog::onWithdraw);
    connect(m_view, &StyleTextBrowser::sgnFileUploaded, this, &PersonChatDialog::onFileUploaded);
    connect(m_view, &StyleTextBrowser::sgnClearChat, this, &PersonChatDialog::onClearChat);
    connect(m_view, &StyleTextBrowser::sgnAddFaceFile, this, &BaseChatWidget::addFaceFile);
    connect(m_view, &StyleTextBrowser::sgnAddToMyCollection, this, &PersonChatDialog::addCollectionMsg);
    if (VelApplication *app = VelApplication::instance()) {
        if (ChatManager *chat = app->chatManager())
            connect(m_view, &StyleTextBrowser::sgnForward, chat, &ChatManager::onForward);
    }

    QFrame *header = buildHeader();

    m_inputArea = new QFrame(m_splitter);
    m_inputArea->setMinimumHeight(150);
    m_composer = new ChatComposer(m_inputArea);
    InPutTextBrowser *input = m_composer->input();
    input->setReadOnly(false);
    input->setFrameShape(QFrame::NoFrame);
    input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    input->installEventFilter(this);
    connect(input, &InPutTextBrowser::onKeyEnterClicked, this, &PersonChatDialog::onSendMessageButtonClicked);
    connect(input, &InPutTextBrowser::onSendFile, this, qOverload<const QString &>(&PersonChatDialog::onSendFile));

    m_sendButton = new QPushButton(tr("Send"), m_inputArea);
    m_sendButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#FFFFFF;border:1px solid #e8e8e8;width:72px;height:28px;border-radius:0px;"
        "padding:0px;}QPushButton:hover{background:#07abf8}QPushButton:pressed{background:#009fe9}"));
    connect(m_sendButton, &QPushButton::released, this, &PersonChatDialog::onSendMessageButtonClicked);
    auto *sendRow = new QHBoxLayout;
    sendRow->addStretch();
    sendRow->addWidget(m_sendButton);
    sendRow->addSpacing(10);

    auto *inputLayout = new QVBoxLayout(m_inputArea);
    inputLayout->setContentsMargins(0, 0, 0, 4);
    inputLayout->setSpacing(0);
    inputLayout->addWidget(buildToolbar());
    inputLayout->addWidget(m_composer);
    inputLayout->addLayout(sendRow);

    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_inputArea);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(true);
    m_splitter->setHandleWidth(1);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    m_splitter->setSizes({390 - titleBar - header->height(), 160});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_splitter);
}

QFrame *PersonChatDialog::buildHeader()
{
    auto *header = new QFrame(this);
    header->setStyleSheet(QStringLiteral(
        ".QFrame{border:none;background:#FFFFFF;min-height:40px;border-bottom:1px solid #e6e6e6}"));
    m_nameLabel = new QLabel(header);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_nameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_typingLabel = new QLabel(tr("Typing..."), header);
    m_typingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_typingLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_typingLabel->hide();
    m_addContactButton = headerButton(header, tr("Add to friend"), QStringLiteral(":/images/Chat/AddUser.png"));
    QToolButton *discuss =
        headerButton(header, tr("Create discussion"), QStringLiteral(":/images/Work/createDiscuss.png"));
    QToolButton *sendFile = headerButton(header, tr("Send file"), QStringLiteral(":/images/Chat/upload.png"));
    auto *menu = new QMenu(sendFile);
    QAction *file = menu->addAction(tr("Send file"));
    file->setData(0);
    QAction *folder = menu->addAction(tr("Send folder"));
    folder->setData(1);
    connect(file, &QAction::triggered, this, qOverload<>(&PersonChatDialog::onSendFile));
    connect(folder, &QAction::triggered, this, qOverload<>(&PersonChatDialog::onSendFile));
    sendFile->setMenu(menu);
    sendFile->setPopupMode(QToolButton::InstantPopup);
    sendFile->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:None;}"));
    Q_UNUSED(discuss)

    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(10, 4, 24, 4);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_typingLabel);
    layout->addStretch();
    layout->addWidget(m_addContactButton);
    layout->addWidget(discuss);
    layout->addWidget(sendFile);
    return header;
}

QWidget *PersonChatDialog::buildToolbar()
{
    auto *row = new QWidget(m_inputArea);
    m_fontButton = toolButton(row, tr("Select font"), QStringLiteral("font"), true);
    BaseToolButton *emoticon = toolButton(row, tr("Select expression"), QStringLiteral("expression"), true);
    BaseToolButton *grab = toolButton(row, tr("Grab screen"), QStringLiteral("grab"), false);
    BaseToolButton *voice = toolButton(row, tr("Voice Message"), QStringLiteral("voice"), true);
    m_signButton = toolButton(row, tr("Send Secret Message"), QStringLiteral("qianshou"), true);
    m_quickReplyButton = toolButton(row, tr("Quick reply"), QStringLiteral("QuickReply"), false);
    BaseToolButton *log = toolButton(row, tr("Chat log"), QStringLiteral("record"), false);
    Q_UNUSED(log)
    Q_UNUSED(voice)

    auto *arrow = new BaseToolButton(row);
    QIcon arrowIcon;
    arrowIcon.addFile(QStringLiteral(":/images/Tool/scrollbar_down_normal.png"), QSize(), QIcon::Normal, QIcon::Off);
    arrowIcon.addFile(QStringLiteral(":/images/Tool/scrollbar_down_hover.png"), QSize(), QIcon::Active, QIcon::Off);
    arrowIcon.addFile(QStringLiteral(":/images/Tool/scrollbar_down_pressed.png"), QSize(), QIcon::Normal, QIcon::On);
    arrow->setIcon(arrowIcon);
    arrow->setIconSize(QSize(10, 10));
    arrow->setFixedSize(10, 10);
    auto *grabMenu = new QMenu(arrow);
    connect(grabMenu->addAction(tr("Grab screen")), &QAction::triggered, this,
            &PersonChatDialog::onGrabScreenPressed);
    QAction *hide = grabMenu->addAction(tr("Hide current window when grab screen"));
    hide->setCheckable(true);
    if (VelApplication *app = VelApplication::instance()) {
        if (AppSettings *settings = app->settings()) {
            hide->setChecked(settings->m_grabWithoutWindow);
            connect(hide, &QAction::triggered, settings, &AppSettings::setGrabWithoutWindow);
            connect(settings, &AppSettings::sgnGrabWithoutWindow, hide, &QAction::setChecked);
        }
    }
    arrow->setMenu(grabMenu);
    arrow->setPopupMode(QToolButton::InstantPopup);

    connect(m_fontButton, &QToolButton::pressed, this, &PersonChatDialog::onFontPressed);
    connect(emoticon, &QToolButton::pressed, this, [this, emoticon] {
        m_composer->showEmoticons(emoticon->mapToGlobal(QPoint(0, emoticon->height())));
    });
    connect(grab, &QToolButton::pressed, this, &PersonChatDialog::onGrabScreenPressed);
    connect(m_quickReplyButton, &QToolButton::pressed, this, &PersonChatDialog::onQuickReplyBtnPressed);

    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(3);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(m_fontButton);
    layout->addSpacing(5);
    layout->addWidget(emoticon);
    layout->addSpacing(5);
    layout->addWidget(grab);
    layout->addWidget(arrow);
    for (QWidget *button : {static_cast<QWidget *>(voice), static_cast<QWidget *>(m_signButton),
                            static_cast<QWidget *>(m_quickReplyButton), static_cast<QWidget *>(log)}) {
        layout->addSpacing(5);
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}

void PersonChatDialog::setInputFocus()
{
    m_composer->input()->setFocus(Qt::OtherFocusReason);
}

void PersonChatDialog::showRow(const QString &msgId, const QDateTime &time, const QString &body, bool own,
                               int state, int flags, QTextCursor *cursor, QDateTime *previous)
{
    const QString sender = own ? ownUserId() : m_chatId;
    // The engine may hand over a message that the first history page showed.
    if (!cursor && findMessage(msgId))
        return;
    const QString name = own ? ownName() : (cursor ? m_nameLabel->text() : QString());
    PageMessage message;
    message.msgId = msgId;
    message.senderId = sender;
    message.time = time;
    message.body = body;
    message.state = state;
    message.flags = flags | (own ? 2 : 0);
    message.spinning = own && state == ChatManager::Sending;
    if (cursor) {
        m_messages.prepend(message);
        m_view->insertMessage(*cursor, *previous, msgId, sender, time, name, body, ChatManager::msg_state(state),
                              message.flags);
    } else {
        m_messages.append(message);
        m_view->appendMessage(msgId, sender, time, name, body, ChatManager::msg_state(state), message.flags);
    }
}

void PersonChatDialog::loadLog()
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT Msg_ID, Send_Time, Msg_Content, Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Msg_Type, PlatForm "
        "FROM vel_Msg WHERE User_ID = ? ORDER BY Send_Time DESC, Msg_ID DESC LIMIT ?"));
    query.addBindValue(m_chatId);
    query.addBindValue(PageRows);
    if (!query.exec())
        return;
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < 9; ++column)
            row.append(query.value(column));
        rows.prepend(row);
    }
    if (!rows.isEmpty()) {
        m_earliestTime = rows.first().at(1).toString();
        m_earliestId = rows.first().at(0).toString();
    }
    for (const QVariantList &row : qAsConst(rows)) {
        const QString msgId = row.at(0).toString();
        const QDateTime time = StoredTime::parse(row.at(1).toString());
        const QString content = row.at(2).toString();
        const int state = row.at(5).toInt();
        const int flag = row.at(6).toInt();
        const bool appCard = row.at(7).toInt() == AppCardType;
        if (row.at(4).toString() == QLatin1String("true")) {
            int flags = displayFlags(state != ChatManager::Unread, flag, appCard);
            if (row.at(8).toInt() == 1)
                flags |= 4;
            showRow(msgId, time, content, true, state, flags, nullptr, nullptr);
        } else {
            displayReceivedMessage(msgId, time, content, ChatManager::msg_state(state),
                                   state != ChatManager::Unread, flag, appCard);
        }
    }
    if (rows.size() < PageRows)
        m_moreHistory = false;
}

void PersonChatDialog::loadMore()
{
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "SELECT Msg_ID, Send_Time, Msg_Content, Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Msg_Type "
        "FROM vel_Msg WHERE User_ID = ? AND (Send_Time < ? OR (Send_Time = ? AND Msg_ID < ?)) "
        "ORDER BY Send_Time DESC, Msg_ID DESC LIMIT ?"));
    query.addBindValue(m_chatId);
    query.addBindValue(m_earliestTime);
    query.addBindValue(m_earliestTime);
    query.addBindValue(m_earliestId);
    query.addBindValue(PageRows);
    if (!query.exec())
        return;
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int column = 0; column < 8; ++column)
            row.append(query.value(column));
        rows.prepend(row);
    }
    if (!rows.isEmpty()) {
        m_earliestTime = rows.first().at(1).toString();
        m_earliestId = rows.first().at(0).toString();
    }
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::Start);
    QDateTime previous(QDate(1970, 1, 1), QTime(0, 0));
    QList<PageMessage> older;
    for (const QVariantList &row : qAsConst(rows)) {
        const bool own = row.at(4).toString() == QLatin1String("true");
        const int flags = displayFlags(true, row.at(6).toInt(), row.at(7).toInt() == AppCardType);
        showRow(row.at(0).toString(), StoredTime::parse(row.at(1).toString()), row.at(2).toString(), own,
                row.at(5).toInt(), flags, &cursor, &previous);
        older.append(m_messages.takeFirst());
    }
    m_messages = older + m_messages;
    if (rows.size() < PageRows)
        m_moreHistory = false;
}

void PersonChatDialog::cleanUnread()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT Msg_ID, Send_Time, Msg_Subject FROM vel_Msg WHERE User_ID = ? "
                                 "AND Msg_State = 1 AND Msg_Type = 0 AND Msg_Sender = 'false'"));
    query.addBindValue(m_chatId);
    if (!query.exec())
        return;
    QList<QStringList> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    VelApplication *app = VelApplication::instance();
    CommonSocket *socket = app ? app->socket() : nullptr;
    ChatManager *chat = app ? app->chatManager() : nullptr;
    for (const QStringList &row : qAsConst(rows)) {
        const QDateTime sent = StoredTime::parse(row.at(1));
        if (socket) {
            socket->addMsgSetMsgReadedPacket(row.at(0), m_chatId, row.at(2),
                                             QString::number(sent.toMSecsSinceEpoch() * 1000));
        }
        if (chat)
            chat->sqlUpdateState(row.at(0), ChatManager::Read);
    }
}

void PersonChatDialog::displayReceivedMessage(const QString &msgId, const QDateTime &time,
                                              const QString &body, ChatManager::msg_state state,
                                              bool alreadyRead, int msgflag, bool appCard)
{
    showRow(msgId, time, body, false, state, displayFlags(alreadyRead, msgflag, appCard), nullptr, nullptr);
}

void PersonChatDialog::displaySendMessage(int platform, const QString &msgId, const QDateTime &time,
                                          const QString &body, ChatManager::msg_state state,
                                          bool alreadyRead, int msgflag, bool appCard)
{
    const int flags = displayFlags(alreadyRead, msgflag, appCard) | (platform == 1 ? 4 : 0);
    showRow(msgId, time, body, true, state, flags, nullptr, nullptr);
}

void PersonChatDialog::commitSendedMessage(const QString &msgId, const QDateTime &time)
{
    markMessageSent(msgId, time, ChatManager::Unread);
    m_view->setMsgSended(msgId, time, false);
}

void PersonChatDialog::setSendFiled(QString &msgId)
{
    markMessageFailed(msgId);
    m_view->setSendFiled(msgId);
}

void PersonChatDialog::setMsgWithdraw(const QString &msgId, const QString &text)
{
    markMessageWithdrawn(msgId, text);
    m_view->setMsgWithdraw(msgId, text);
}

void PersonChatDialog::cancelMessage(const QString &fileIds, const QString &msgId)
{
    Q_UNUSED(fileIds)
    Q_UNUSED(msgId)
}

void PersonChatDialog::setMsgReaded(const QString &msgId)
{
    if (PageMessage *message = findMessage(msgId))
        message->state = ChatManager::Read;
    m_view->setMsgReaded(msgId);
}

void PersonChatDialog::setInput()
{
    m_typingLabel->show();
    m_typingTimer->start();
}

bool PersonChatDialog::isPeerTyping() const
{
    return m_typingTimer->isActive();
}

void PersonChatDialog::displayShake()
{
    PageMessage tip;
    tip.time = QDateTime::currentDateTime();
    tip.tip = tr("You have received a window jitter");
    m_messages.append(tip);
    m_view->appendTipMessage(StyleTextBrowser::TipOk, tip.tip);
}

void PersonChatDialog::inPutChange(bool typing)
{
    if (!typing)
        return;
    VelApplication *app = VelApplication::instance();
    if (CommonSocket *socket = app ? app->socket() : nullptr)
        socket->addIsInPutPacket(QStringLiteral("%1@%2").arg(m_chatId, app->loginValues().siteId));
}

bool PersonChatDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_composer && watched == m_composer->input()) {
        if (event->type() == QEvent::InputMethod) {
            inPutChange(true);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                inPutChange(true);
        }
    } else if (m_view && watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar *bar = m_view->verticalScrollBar();
        if (static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 && m_moreHistory && bar->value() <= 30
            && bar->maximum() <= 999999) {
            const int maximum = bar->maximum();
            const int value = bar->value();
            loadMore();
            bar->setValue(value + bar->maximum() - maximum);
        }
    }
    return BaseChatWidget::eventFilter(watched, event);
}
