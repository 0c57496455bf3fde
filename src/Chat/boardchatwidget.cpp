/*
 * Shows the notices of one board as cards, newest on top, reads older ones page by page as the
 * user scrolls, and opens a notice's web address on request. Opening takes two steps: the card
 * asks the web application service for a token and goes on when the service signals it. Whether a
 * notice is read is kept in its row, in its card and in the recent list's unread count, and the
 * count is lowered by the number of rows that changed. Arriving notices are gathered and shown in
 * one later pass.
 */
#include "boardchatwidget.h"

#include "Chat/Engine/applicationnotice.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/Store/messagestore.h"
#include "Data/Store/storedtime.h"
#include "Data/webapplicationservice.h"
#include "Network/loginvalues.h"
#include "Tool/elidinglabel.h"
#include "Tool/urlview.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace {

QString fontSize(int pixels)
{
    return QStringLiteral("font-size:%1px").arg(pixels);
}

const QString ReadStyle = QStringLiteral("font-size:12px;color:green");
const QString UnreadStyle = QStringLiteral("font-size:12px;color:blue");

// One opener for all cards, made on first use. It starts empty, and while it is empty addresses
// open in UrlView.
BoardItem::Opener &opener()
{
    static BoardItem::Opener instance;
    return instance;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    // Notices come from outside: their texts are shown as they are.
    auto *label = new QLabel(parent);
    // Set before the text: by default a label guesses the format and would render text that looks
    // like HTML.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

// --- a card ------------------------------------------------------------------

BoardItem::Notice BoardItem::parseNotice(const QString &noticeXml)
{
    // Stored cut since it arrived; a row an older version kept whole beyond
    // this is not read again at every page.
    if (noticeXml.size() > MaxNoticeChars) {
        qCInfo(lcChat) << "a notice of" << noticeXml.size() << "characters is shown empty";
        return Notice();
    }
    const ApplicationNotice read = ApplicationNotice::read(noticeXml);
    // Filled by position, so the order must match the fields of Notice.
    return {read.title, read.icon, read.desc, read.url};
}

// Replaces the opener for every card, existing ones included; an empty function brings UrlView
// back.
void BoardItem::setOpener(Opener instance)
{
    opener() = std::move(instance);
}

// Without login values the address is empty and therefore invalid, which onTokenReady() logs
// instead of opening.
QUrl BoardItem::noticeAddress(const QString &link, const LoginValues *login, const QString &appAddress)
{
    return login ? WebApplicationService::noticeAddress(link, *login, appAddress) : QUrl();
}

// Parses the notice once and keeps only its link and icon; the other texts go straight into the
// labels. The engine is kept as a plain pointer and used by later clicks, so it must outlive the
// card.
BoardItem::BoardItem(const QString &boardId, const QString &msgId, const QString &subject,
                     const QString &noticeXml, const QString &senderId, const QDateTime &sendTime, bool read,
                     ChatManager &engine, QWidget *parent)
    : QFrame(parent)
    , m_engine(&engine)
    , m_read(read)
    , m_boardId(boardId)
    , m_senderId(senderId)
    , m_msgId(msgId)
{
    Q_UNUSED(subject)
    setStyleSheet(QStringLiteral("BoardItem{border-radius:3px;background-color:white}"));
    setFixedWidth(Width);

    const Notice notice = parseNotice(noticeXml);
    m_link = notice.url;
    m_icon = notice.icon;
    const QString senderName = m_engine->context().personName(senderId);

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(1, 1, 1, 1);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(5, 5, 5, 3);
    // As wide as the row leaves it, whatever the title, and elided there.
    m_title = new ElidingLabel(this);
    m_title->setText(notice.title);
    m_title->setStyleSheet(fontSize(14));
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_state = new QLabel(read ? tr("Readed") : tr("Unread"), this);
    m_state->setStyleSheet(read ? ReadStyle : UnreadStyle);
    m_state->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    header->addWidget(m_title);
    header->addWidget(m_state);
    outer->addLayout(header);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Work_Line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    outer->addWidget(line);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(5, 3, 5, 5);
    // Cut to a fixed number of characters, so a long notice does not stretch its card without
    // limit.
    m_description = plainLabel(notice.desc.left(DescriptionChars), this);
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(45);
    m_description->setStyleSheet(fontSize(12));
    m_description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    body->addWidget(m_description);
    body->addSpacing(3);
    m_sender = plainLabel(senderName + QStringLiteral("  ") + sendTime.toString(QStringLiteral("yyyy-MM-dd")), this);
    m_sender->setStyleSheet(fontSize(12));
    m_sender->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    body->addWidget(m_sender);
    outer->addLayout(body);

    // Outside the layouts: kept in the bottom-right corner by resizeEvent.
    m_browse = new QPushButton(tr("browse"), this);
    // Every notice has one: the reader says which notice it opens.
    m_browse->setAccessibleName(tr("Browse \"%1\"").arg(notice.title));
    connect(m_browse, &QPushButton::released, this, &BoardItem::openLink);
}

BoardItem::~BoardItem() = default;

// The corners given to QRect are inclusive, hence the 5 beside the 4. On a card of 300 by 120 a
// button of 60 by 24 runs from (236, 92) to (295, 115), which is its exact size and leaves 4
// pixels free on the right and below.
void BoardItem::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const QSize button = m_browse->sizeHint();
    m_browse->setGeometry(QRect(QPoint(width() - 4 - button.width(), height() - 4 - button.height()),
                                QPoint(width() - 5, height() - 5)));
}

void BoardItem::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_read)
        return;
    QMenu menu(this);
    // setReaded is overloaded; qOverload<>() picks the one without arguments, which also writes
    // the row.
    connect(menu.addAction(tr("Mark as Read")), &QAction::triggered, this, qOverload<>(&BoardItem::setReaded));
    menu.exec(event->globalPos());
}

NoticeStore *BoardItem::noticeStore() const
{
    return &m_engine->store().notices();
}

WebApplicationService *BoardItem::webApplications() const
{
    return m_engine->directory().webApplications();
}

// Only asks for the token; onTokenReady() does the opening. Without the service nothing happens,
// and the card stays unread.
void BoardItem::openLink()
{
    WebApplicationService *web = webApplications();
    if (!web)
        return;
    // Every press asks for a new token; the first to come opens each card once.
    connect(web, &WebApplicationService::getTokenFinished, this, &BoardItem::onTokenReady, Qt::UniqueConnection);
    web->getToken();
}

void BoardItem::onTokenReady()
{
    WebApplicationService *web = webApplications();
    // The signal belongs to the service, not to one card. Without disconnecting, the next token
    // another card asks for would open this notice again.
    if (web)
        disconnect(web, &WebApplicationService::getTokenFinished, this, &BoardItem::onTokenReady);
    // Built only now that the token has come. A board the service does not know, or no service at
    // all, gives an empty application address.
    const QUrl url = noticeAddress(m_link, m_engine->loginValues(),
                                   web ? web->plugins().value(m_boardId).address : QString());
    if (url.isValid()) {
        if (opener())
            opener()(url);
        else
            UrlView::openUrl(url, tr("Notice"), nullptr);
    } else {
        qCInfo(lcChat) << "notice" << m_msgId << "has no web address to open";
    }
    // Reached whether or not an address could be opened, so pressing browse marks the notice read
    // in both cases.
    if (m_read)
        return;
    m_read = true;
    NoticeStore *store = noticeStore();
    // The store returns how many rows it changed: 0 for a notice already read in the table, and
    // then the count stays.
    lowerUnread(store ? store->markApplicationRead(m_msgId) : 0);
    m_state->setText(tr("Readed"));
    m_state->setStyleSheet(ReadStyle);
}

// Pass false when the row has been written already: the count then drops by one without asking the
// store. With true, it drops by what the store really changed.
void BoardItem::setReaded(bool writeRow)
{
    if (m_read)
        return;
    int changed = 1;
    if (writeRow) {
        NoticeStore *store = noticeStore();
        changed = store ? store->markApplicationRead(m_msgId) : 0;
    }
    showRead();
    lowerUnread(changed);
}

void BoardItem::setReaded()
{
    setReaded(true);
}

// Changes the card alone, neither the row nor the count, so the page can call it on every card
// after marking the whole board. The signal goes out only on the change from unread to read.
void BoardItem::showRead()
{
    if (m_read)
        return;
    m_read = true;
    m_state->setText(tr("Readed"));
    m_state->setStyleSheet(ReadStyle);
    emit sgnReaded();
}

void BoardItem::lowerUnread(int by) const
{
    // The count follows the rows: one read elsewhere already lowered it.
    if (by <= 0)
        return;
    // The recent list takes a difference, so lowering by 3 passes -3.
    m_engine->context().recent().changeUnread(RecentManager::Board, m_boardId, -by);
}

// --- the page ------------------------------------------------------------------

BoardChatWidget::BoardChatWidget(QString appId, ChatManager &engine, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Board, std::move(appId), engine, parent)
    , m_paging(this)
{
    loadLog();
}

BoardChatWidget::~BoardChatWidget() = default;

NoticeStore *BoardChatWidget::noticeStore() const
{
    return &chatEngine()->store().notices();
}

// Starts again from the newest notice. Cards already on the page are not removed here, so
// showArrived() deletes them before it calls this.
void BoardChatWidget::loadLog()
{
    m_paging.restart();
    load(0);
}

void BoardChatWidget::loadMore()
{
    load(m_paging.endIndex());
}

// Reads the next page older than the last row passed and inserts its cards from index on: 0 for a
// first page, the end for more.
void BoardChatWidget::load(int index)
{
    NoticeStore *store = noticeStore();
    const QList<NoticeRecord> rows =
        store ? store->applicationPage(chatId(), NoticeRows, m_paging.oldestTime(), m_paging.oldestId())
              : QList<NoticeRecord>();
    for (const NoticeRecord &row : rows) {
        // Each row moves the limit the next page starts from. The row number goes with the time,
        // to tell apart notices sent at the same moment.
        m_paging.passed(row.sendTime, QString::number(row.rowNumber));
        auto *item =
            new BoardItem(chatId(), row.msgId, row.subject, row.content, row.userId, StoredTime::parse(row.sendTime),
                          row.state != int(MessageState::Unread), *chatEngine(), m_paging.column());
        // The index grows with each card, so the cards keep the order of the rows.
        m_paging.layout()->insertWidget(index++, item);
    }
    // Told how many rows came and how many were asked for; without a store that is none.
    m_paging.pageRead(rows.size(), NoticeRows);
}

// Gathers a burst of notices: only the first posts a call of showArrived(), which runs once
// control is back in the event loop. All of them are counted, but at most NoticeRows are kept, so
// a larger count later shows that some were left out.
void BoardChatWidget::addBoard(const QDateTime &time, const QString &msgId, QString subject,
                               const QString &noticeXml, const QString &senderId, int state)
{
    Q_UNUSED(subject)
    if (m_arrivedCount++ == 0)
        QMetaObject::invokeMethod(this, &BoardChatWidget::showArrived, Qt::QueuedConnection);
    // Past a page the arrived ones are read back from the table instead.
    if (m_arrived.size() >= NoticeRows)
        return;
    m_arrived.append({time, msgId, noticeXml, senderId, state != int(MessageState::Unread)});
}

void BoardChatWidget::showArrived()
{
    // Both are emptied before any card is made, so a notice arriving from here on starts a new
    // burst and posts its own call.
    const QList<Arrived> arrived = std::exchange(m_arrived, {});
    const int count = std::exchange(m_arrivedCount, 0);
    if (count == 0)
        return;
    if (count > NoticeRows) {
        // One new page on top of the old would leave a gap below it.
        for (BoardItem *item : items())
            delete item;
        // Relies on the arrived notices being in the table by now, since those past the limit were
        // not kept.
        loadLog();
        return;
    }
    // The one that came last goes on top.
    for (const Arrived &notice : arrived) {
        auto *item = new BoardItem(chatId(), notice.msgId, QString(), notice.noticeXml, notice.senderId, notice.time,
                                   notice.read, *chatEngine(), m_paging.column());
        // Each goes in at the top, so arrivals 1, 2, 3 end up as 3, 2, 1 from above.
        m_paging.layout()->insertWidget(0, item);
    }
}

QList<BoardItem *> BoardChatWidget::items() const
{
    return m_paging.cards<BoardItem>();
}

// Marks the whole board in the table first, then the loaded cards, then lowers the count once.
// With 50 rows changed and 20 cards loaded it drops by 50; the cards do not lower it themselves.
void BoardChatWidget::setReaded()
{
    NoticeStore *store = noticeStore();
    const int changed = store ? store->markBoardRead(chatId()) : 0;
    for (BoardItem *item : items())
        item->showRead();
    // Notices not loaded yet are read too; the count drops by all of them.
    if (changed > 0) {
        context().recent().changeUnread(RecentManager::Board, chatId(), -changed);
    }
}

void BoardChatWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    connect(menu.addAction(tr("All marked as read")), &QAction::triggered, this, &BoardChatWidget::setReaded);
    menu.exec(event->globalPos());
}

// Only watches for scrolling near the end; the event still goes on to the base class, whether or
// not more was loaded.
bool BoardChatWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (m_paging.wantsMore(watched, event, LoadMoreMargin))
        loadMore();
    return BaseChatWidget::eventFilter(watched, event);
}
