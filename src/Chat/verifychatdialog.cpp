/*
 * Shows verification entries as a column of boxes and lets the user answer friend requests in
 * them. The page reads stored entries in pages of EntryRows through the engine's
 * VerificationStore, while new ones come through addBox(), wait in m_arrivals and are put on top
 * in batches by two timers. An answer goes from a box to the server and leaves the box pending
 * until updateState() brings the outcome or answerRefused() frees it again. Boxes and page share
 * one unread counter in the recent list, so each step that settles a new request has to lower it
 * exactly once.
 */
#include "verifychatdialog.h"

#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/organizationmodel.h"
#include "Chat/Engine/pageservices.h"
#include "Data/Store/storedtime.h"
#include "Network/commonsocket.h"
#include "Network/messagestate.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/addcontactdialog.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

namespace {

const QLatin1String PagePrefix("Verify#");
const QLatin1String UserLink("uid:");

const char *const BoxStyle =
    "QToolButton{border: 1px solid #B7B7B7;border-radius: 2px;padding:3 2px; background-color: #EEF7FD}"
    "QToolButton[popupMode=\"1\"] {padding-right: 16px;}QToolButton:hover{background-color:#DADADA}"
    "QToolButton:pressed{background-color:#C2C2C2}QToolButton::menu-button {border: 1px solid #B7B7B7;"
    "border-top-right-radius: 3px;border-bottom-right-radius: 3px;width: 16px;}"
    "QToolButton::menu-arrow {image: url(:/images/Tool/array_down.png);}"
    "QProgressBar{border: 1px solid grey;border-radius: 2px}"
    "QProgressBar::chunk{background-color: #05B8CC;width: 20px;}";

// A peer's text inside our own markup: shown as written, never as markup.
QString peerText(const QString &text)
{
    // Escaping comes first: the other way round, the inserted line breaks would be escaped too and
    // appear as text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>"));
}

QString blue(const QString &text)
{
    // The text goes in as markup, so a peer's words have to pass through peerText() and stay
    // outside this call.
    return QStringLiteral("<span style=\" color:#0000ff;\">%1</span>").arg(text);
}

} // namespace

// --- an entry ----------------------------------------------------------------

VerifyBox::VerifyBox(const QString &pageId, const QString &peerId, const QString &peerName, const QString &msgId,
                     const QString &groupId, const QString &text, const QDateTime &time, int state, bool sender,
                     ChatManager &engine, QWidget *parent)
    : QWidget(parent)
    , m_engine(&engine)
    , m_state(state)
    , m_sender(sender)
    // Group requests have no answer of their own here.
    , m_readOnly(pageId != VerificationStore::friendKey())
    , m_peerId(peerId)
    , m_msgId(msgId)
    , m_groupId(groupId)
    , m_peerName(peerName)
    , m_pageId(pageId)
    , m_text(text)
    , m_time(time)
{
    m_timeLabel = new QLabel(time.toString(QStringLiteral("yyyy-MM-dd hh:mm")), this);
    m_timeLabel->setAlignment(Qt::AlignCenter);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::NoFrame);
    // The leading dot limits the rule to plain QFrame objects. QLabel derives from QFrame, so
    // without it the labels inside would get the white rounded background as well.
    frame->setStyleSheet(QStringLiteral(".QFrame{border-radius:3px;background-color:white}"));
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *frameLayout = new QHBoxLayout(frame);
    auto *leftColumn = new QVBoxLayout;
    m_avatar = new QLabel(frame);
    m_avatar->setFixedSize(40, 40);
    m_avatar->setScaledContents(true);
    // An empty peer id is not looked up; like a person without an image, it gets the default
    // picture.
    const QImage image = peerId.isEmpty() ? QImage() : m_engine->directory().getPersonData(peerId)->image();
    m_avatar->setPixmap(image.isNull() ? QPixmap(QStringLiteral(":/images/Main/vel.png")) : QPixmap::fromImage(image));
    leftColumn->addWidget(m_avatar);
    leftColumn->addStretch();
    frameLayout->addLayout(leftColumn);

    auto *rightColumn = new QVBoxLayout;
    m_messageLabel = new QLabel(frame);
    m_messageLabel->setTextFormat(Qt::RichText);
    m_messageLabel->setWordWrap(true);
    // A rejection notice has nothing to answer: m_answerRow, the buttons and the department label
    // stay null, and later methods test for that.
    if (sender) {
        m_mainLabel = new QLabel(frame);
        m_mainLabel->setTextFormat(Qt::PlainText);
        m_mainLabel->setText(tr("%1 rejected your friend request").arg(peerName));
        m_messageLabel->setText(blue(tr("Reason: ")) + peerText(text));
        rightColumn->addWidget(m_mainLabel);
        rightColumn->addWidget(m_messageLabel);
    } else {
        m_mainLabel = new QLabel(frame);
        m_mainLabel->setTextFormat(Qt::RichText);
        // Both values are filled in by one arg() call, so a "%2" inside a peer id is not taken for
        // a placeholder. The id travels in the link and comes back in onLinkActivated().
        m_mainLabel->setText(
            QStringLiteral("<p><a href=\"uid:%1\"><span style=\" text-decoration: none; color:#0000ff;\">%2</span></a>")
                .arg(peerText(peerId), peerText(peerName))
            + tr(" want to add you as a friend").toHtmlEscaped() + QStringLiteral("</p></body></html>"));
        connect(m_mainLabel, &QLabel::linkActivated, this, &VerifyBox::onLinkActivated);
        m_departmentLabel = new QLabel(frame);
        m_departmentLabel->setTextFormat(Qt::PlainText);
        showDepartment();
        m_departmentLabel->setStyleSheet(QStringLiteral("color:#666666"));
        m_messageLabel->setText(blue(tr("Attached message: ")) + peerText(text));
        // The label is filled even without an attached message, so it is hidden then, or its
        // heading would stand alone.
        m_messageLabel->setVisible(!text.isEmpty());
        rightColumn->addWidget(m_mainLabel);
        rightColumn->addWidget(m_departmentLabel);
        rightColumn->addWidget(m_messageLabel);

        m_answerRow = new QHBoxLayout;
        m_answerRow->addStretch();
        // Buttons exist just for a new request on the friend page. A new entry on a read-only page
        // gets an outcome label with empty text, since stateText() has no word for New.
        if (state == VerifyState::New && !m_readOnly) {
            m_accept = new QToolButton(frame);
            m_accept->setText(tr("Accept"));
            m_accept->setToolButtonStyle(Qt::ToolButtonTextOnly);
            connect(m_accept, &QToolButton::released, this, &VerifyBox::onAccept);
            m_ignore = new QToolButton(frame);
            m_ignore->setText(tr("Ignore"));
            m_ignore->setToolButtonStyle(Qt::ToolButtonTextOnly);
            m_ignore->setPopupMode(QToolButton::MenuButtonPopup);
            connect(m_ignore, &QToolButton::released, this, &VerifyBox::onIgnore);
            auto *menu = new QMenu(m_ignore);
            connect(menu->addAction(tr("Reject")), &QAction::triggered, this, &VerifyBox::onReject);
            m_ignore->setMenu(menu);
            m_answerRow->addWidget(m_accept);
            m_answerRow->addWidget(m_ignore);
        } else {
            m_outcome = new QLabel(stateText(state), frame);
            m_answerRow->addWidget(m_outcome);
        }
        rightColumn->addLayout(m_answerRow);
    }
    frameLayout->addLayout(rightColumn);

    setStyleSheet(QLatin1String(BoxStyle));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_timeLabel);
    layout->addWidget(frame);
    setFixedWidth(Width);
}

VerifyBox::~VerifyBox() = default;

QString VerifyBox::stateText(int state)
{
    switch (state) {
    case VerifyState::Accepted:
        return tr("Accepted");
    case VerifyState::Ignored:
        return tr("Ignored");
    case VerifyState::Rejected:
        return tr("Rejected");
    default:
        return QString();
    }
}

VerificationStore::Entry VerifyBox::entry() const
{
    // The values follow the order of the fields in Entry; several neighbours are strings, so
    // swapping two would still compile.
    return {m_peerId, m_peerName, m_msgId, m_groupId, m_text, m_time, m_state, m_sender};
}

void VerifyBox::onLinkActivated(QString link)
{
    if (!link.startsWith(UserLink))
        return;
    // Cuts off the prefix: "uid:42" gives the user id "42".
    const QString userId = link.mid(UserLink.size());
    // The two steps are independent: without a socket no fresh data is requested, but the
    // information window can still open.
    if (CommonSocket *wire = socket())
        wire->addGetUserInfoPacket(userId);
    if (PageServices *host = m_engine->pageServices())
        PersonalInfoWidget::showPersonInfoWidgetById(userId, host->tools(), this);
}

void VerifyBox::onAccept()
{
    // A null m_accept means there is nothing to answer: a notice, a read-only entry or a request
    // that has its outcome.
    if (m_pending || !m_accept)
        return;
    DataManager &data = m_engine->directory();
    auto *dialog = new AddContactDialog(m_peerId, QString(), false, data, *data.contactsManager(), *data.socket(),
                                        *data.loginValues(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The group is read while the dialog still exists, as deletion on close comes later. With this
    // box as context, the connection ends if the box is deleted first.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { sendAnswer(true, dialog->getGroupId(), QString()); });
    dialog->open();
}

void VerifyBox::onReject()
{
    if (m_pending || !m_accept)
        return;
    auto *dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Refuse friend request"));
    dialog->setLabelText(tr("Reasons for refusal:"));
    dialog->setTextEchoMode(QLineEdit::Normal);
    dialog->setTextValue(QString());
    // The signal comes when the input is confirmed, so cancelling sends nothing. An empty reason
    // is sent as it is.
    connect(dialog, &QInputDialog::textValueSelected, this,
            [this](const QString &reason) { sendAnswer(false, QString(), reason); });
    dialog->open();
}

CommonSocket *VerifyBox::socket() const
{
    return m_engine->socket();
}

void VerifyBox::sendAnswer(bool accept, const QString &categoryId, const QString &reason)
{
    // Answered once: the buttons wait for the server's word.
    if (m_pending || !m_accept)
        return;
    // Checked again although onAccept() and onReject() did so: their dialogs do not block, and the
    // request may have been settled while one was open.
    CommonSocket *wire = socket();
    if (!wire)
        return;
    wire->addAcceptFirendPacket(m_msgId, m_peerId, m_peerName, categoryId, m_groupId, reason, accept);
    // Set after the packet was handed over; without a socket the method has returned already and
    // the buttons stay usable.
    setPending(true);
}

void VerifyBox::setPending(bool pending)
{
    m_pending = pending;
    // Either pointer is null once showOutcome() has removed the buttons, or if the box never had
    // them.
    for (QToolButton *button : {m_accept, m_ignore}) {
        if (button)
            button->setEnabled(!pending);
    }
}

void VerifyBox::answerRefused()
{
    if (m_pending)
        setPending(false);
}

void VerifyBox::onIgnore()
{
    // While an answer is under way, ignoring is refused, so the server's confirmation still meets
    // a request in state New.
    if (m_state != VerifyState::New || !m_accept || m_pending)
        return;
    // Ignoring is a local matter: the stored row changes and nothing is sent to the server. If the
    // row was no longer new, the unread count is left alone, so that one request is not subtracted
    // twice.
    const bool changed = m_engine->verifications().ignore(m_msgId);
    showOutcome(VerifyState::Ignored);
    m_state = VerifyState::Ignored;
    if (changed)
        lowerUnread();
}

void VerifyBox::updateState(int state)
{
    // Tests the old state, so it has to run before m_state is overwritten. A confirmation that
    // comes twice finds the state changed and does not lower the unread count again.
    if (!m_sender && m_state == VerifyState::New) {
        showOutcome(state);
        lowerUnread();
    }
    m_state = state;
    m_pending = false;
}

void VerifyBox::showOutcome(int state)
{
    if (!m_answerRow)
        return;
    // The buttons may be in the middle of emitting the signal that led here, so they are hidden at
    // once and deleted later by the event loop.
    for (QToolButton *button : {m_accept, m_ignore}) {
        if (!button)
            continue;
        m_answerRow->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_accept = nullptr;
    m_ignore = nullptr;
    if (!m_outcome) {
        // The row is a nested layout; parentWidget() gives the frame that holds it, so the label
        // gets the same parent as the buttons had.
        m_outcome = new QLabel(m_answerRow->parentWidget());
        m_answerRow->addWidget(m_outcome);
    }
    m_outcome->setText(stateText(state));
}

void VerifyBox::showDepartment()
{
    // The page calls this again after the organisation tree was reset, so an empty name at first
    // is no error.
    const QString department = m_engine->directory().getOrgName(m_peerId);
    if (m_departmentLabel && !department.isEmpty())
        m_departmentLabel->setText(department);
}

void VerifyBox::lowerUnread() const
{
    m_engine->context().recent().changeUnread(RecentManager::Verify, m_pageId, -1);
}

// --- the page ------------------------------------------------------------------

VerifyChatDialog::VerifyChatDialog(QString verifyId, ChatManager &engine, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Verify, std::move(verifyId), engine, parent)
    , m_paging(this)
{
    // The number after the prefix is the kind: "Verify#1" gives 1. Text that is no number gives 0,
    // which is the friend kind.
    m_type = chatId().mid(PagePrefix.size()).toInt();
    m_paging.column()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_paging.column()->resize(300, 300);
    m_arrivalTimer.setSingleShot(true);
    // An interval of 0 fires at the next turn of the event loop, so entries added within one turn
    // are shown together.
    m_arrivalTimer.setInterval(0);
    connect(&m_arrivalTimer, &QTimer::timeout, this, &VerifyChatDialog::showArrivals);
    m_arrivalPause.setSingleShot(true);
    m_arrivalPause.setInterval(ArrivalPauseMsecs);
    // If nothing came during the pause it is not started again, and the next addBox() shows its
    // entry without waiting.
    connect(&m_arrivalPause, &QTimer::timeout, this, [this] {
        if (!m_arrivals.isEmpty())
            showArrivals();
    });
    // A page opened at start-up comes before the organisation's members are
    // read; who belongs where is known once a reading has ended, so a turn
    // after the tree was reset.
    if (OrganizationManager *organization = engine.directory().organizationManager()) {
        connect(organization->model(), &QAbstractItemModel::modelReset, this, &VerifyChatDialog::showDepartments,
                Qt::QueuedConnection);
    }
    // Comes last because the reading needs m_type and the prepared column.
    loadLog();
}

void VerifyChatDialog::showDepartments()
{
    for (VerifyBox *box : boxes())
        box->showDepartment();
}

VerifyChatDialog::~VerifyChatDialog() = default;

VerifyBox *VerifyChatDialog::makeBox(const Entry &entry)
{
    auto *box = new VerifyBox(chatId(), entry.userId, entry.userName, entry.msgId, entry.groupId, entry.content,
                              entry.time, entry.state, entry.ownRequest, *chatEngine(), m_paging.column());
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return box;
}

void VerifyChatDialog::loadLog()
{
    // Must precede load(), which takes its starting point from m_paging; otherwise the older
    // entries would be read instead of the newest.
    m_paging.restart();
    m_arrivedOnTop = 0;
    load(0);
}

void VerifyChatDialog::loadMore()
{
    // Older entries go below those on the page, so insertion starts at the end index.
    load(m_paging.endIndex());
}

void VerifyChatDialog::load(int index)
{
    const QList<Entry> rows =
        chatEngine()->verifications().entries(m_type, EntryRows, m_paging.oldestTime(), m_paging.oldestId());
    for (const Entry &row : rows) {
        // Moves the boundary along with each row, so the next reading starts after the last one
        // inserted here. The index grows too, which keeps the order of the store.
        m_paging.passed(StoredTime::text(row.time), row.msgId);
        m_paging.layout()->insertWidget(index++, makeBox(row));
    }
    // Gets the rows found and the rows asked for, as a short page can be told from a full one by
    // these two numbers.
    m_paging.pageRead(rows.size(), EntryRows);
}

void VerifyChatDialog::addBox(const QString &userId, const QString &userName, const QString &msgId,
                              const QString &groupId, const QString &content, const QDateTime &time, int state,
                              bool ownRequest)
{
    m_arrivals.append({userId, userName, msgId, groupId, content, time, state, ownRequest});
    // The first of a while shows at the next turn; the rest wait for the pause's end.
    if (!m_arrivalPause.isActive())
        m_arrivalTimer.start();
}

void VerifyChatDialog::showArrivals()
{
    m_arrivalTimer.stop();
    // Counted from the end of the work: on a slow machine the rebuild alone
    // may outlast the pause.
    auto pause = qScopeGuard([this] { m_arrivalPause.start(); });
    // Emptied before any box is built, so entries added from here on belong to the next batch.
    const QList<Entry> arrivals = std::exchange(m_arrivals, {});
    // With 7 on top already, 3 arrivals make 10 and are inserted, while 4 make 11 and cause a
    // fresh reading. The arrivals themselves are dropped then, since the store supplies the newest
    // entries.
    if (m_arrivedOnTop + arrivals.size() > EntryRows) {
        // The entries the page had are among the older ones now.
        for (VerifyBox *box : boxes()) {
            // deleteLater() leaves the widget alive until the event loop runs, so it is taken out
            // of the layout and hidden before the new page is read.
            m_paging.layout()->removeWidget(box);
            box->hide();
            box->deleteLater();
        }
        loadLog();
        return;
    }
    QSet<QString> shown;
    for (const VerifyBox *box : boxes())
        shown.insert(box->msgId());
    for (const Entry &entry : arrivals) {
        // A page opened after the entry was stored read it already.
        if (shown.contains(entry.msgId))
            continue;
        VerifyBox *box = makeBox(entry);
        box->show();
        // Each goes to position 0 in order of arrival, so the latest ends on top.
        m_paging.layout()->insertWidget(0, box);
        ++m_arrivedOnTop;
    }
}

QList<VerifyBox *> VerifyChatDialog::boxes() const
{
    return m_paging.cards<VerifyBox>();
}

QList<VerifyChatDialog::Entry> VerifyChatDialog::entries() const
{
    QList<Entry> found;
    for (const VerifyBox *box : boxes())
        found.append(box->entry());
    return found;
}

void VerifyChatDialog::updateState(const QString &msgId, int state)
{
    qCDebug(lcChat) << "verification" << msgId << "state" << state;
    // An entry still waiting has no box yet. Its new state is kept in the list, so the box is
    // later built with the outcome instead of buttons.
    for (Entry &waiting : m_arrivals) {
        if (waiting.msgId != msgId)
            continue;
        // As its entry would have on the page: an answered request counts no more.
        if (!waiting.ownRequest && waiting.state == VerifyState::New)
            context().recent().changeUnread(RecentManager::Verify, chatId(), -1);
        waiting.state = state;
        return;
    }
    for (VerifyBox *box : boxes()) {
        if (box->msgId() == msgId) {
            box->updateState(state);
            return;
        }
    }
}

void VerifyChatDialog::answerRefused()
{
    // Boxes without a pending answer ignore the call.
    for (VerifyBox *box : boxes())
        box->answerRefused();
}

void VerifyChatDialog::cleanUnread()
{
    // Lowers the count by the rejections that were unseen until now; requests stay counted until
    // they are answered or ignored. A second call finds none and changes nothing.
    const int seen = chatEngine()->verifications().seeRejections(m_type);
    context().recent().changeUnread(RecentManager::Verify, chatId(), -seen);
}

bool VerifyChatDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on to the base class even if it made the page load more.
    if (m_paging.wantsMore(watched, event, LoadMoreMargin))
        loadMore();
    return BaseChatWidget::eventFilter(watched, event);
}
