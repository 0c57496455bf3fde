/*
 * Shows a small toast for a new message, one at a time through the static m_showW.
 * showNewMessageTip() refills a toast that is still up or builds a new one, then stores the
 * message id, by which messageWithdrawn() can later replace the text with a notice. The toast goes
 * away when its conversation has been read, when the main panel is destroyed, on destroy(), or on
 * a click, which also opens the conversation.
 */
#include "shownewmessagetipwidget.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/baserecentnode.h"
#include "Data/datamanager.h"
#include "Data/recentmanager.h"
#include "Data/recentmodel.h"
#include "Network/conversationkind.h"
#include "Workstation/maindialog.h"
#include "Workstation/panelhost.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

ShowNewMessageTipWidget *ShowNewMessageTipWidget::m_showW = nullptr;

namespace {

constexpr int ElideWidth = 190;
constexpr int ToastWidth = 250;
constexpr int ToastHeight = 70;
constexpr int Margin = 4;
// Of a longer text only this much is laid out: more never fits.
constexpr int TextChars = 2000;

// The text wrapped into lines of ElideWidth, as many as the toast has room
// for below the title; the last one is elided when the text goes on.
QString wrappedText(QString text, const QWidget *toast)
{
    const QFontMetrics metrics = toast->fontMetrics();
    // Below the title: one line, and each further line that fits whole.
    const int room = ToastHeight - 2 * Margin - 2 * metrics.height();
    // With a font height and line spacing of 16, room is 70 - 8 - 32 = 30, so one further line
    // fits and lines is 2. A very large font makes room negative, and one line is still shown.
    const int lines = 1 + qMax(0, room / qMax(1, metrics.lineSpacing()));
    text.truncate(TextChars);
    // Breaks in the message become spaces, so that the wrapping below alone decides where lines
    // end and the count holds.
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    QTextLayout layout(text, toast->font(), const_cast<QWidget *>(toast));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no extent until its width is set, so this comes before textStart() and
        // textLength() are used.
        line.setLineWidth(ElideWidth);
        if (shown.size() == lines - 1) {
            // Takes all the remaining text, not just this line's part: elidedText() then adds the
            // dots exactly when something is left over.
            shown << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, ElideWidth);
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

} // namespace

ShowNewMessageTipWidget::ShowNewMessageTipWidget(PanelHost &host, BaseNode::Type type, const QString &id,
                                                 const QPixmap &picture, const QString &title,
                                                 const QString &text)
    : QBaseDialog(host.mainDialog())
    , m_host(host)
    , m_type(type)
    , m_id(id)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // close() therefore deletes the toast, and the destructor clears m_showW, so that the next
    // message builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(tr("New message"));

    m_picture = new QLabel(this);
    m_picture->setFixedSize(40, 40);
    m_picture->setScaledContents(true);
    // Names and messages come from others: shown as plain text.
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMaximumWidth(200);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMaximumWidth(200);
    fill(picture, title, text);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->setSpacing(Margin);
    layout->addWidget(m_picture);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addStretch();
    lines->addWidget(m_title);
    lines->addWidget(m_text);
    lines->addStretch();
    layout->addLayout(lines);

    // showNewMessageTip() uses m_showW right after construction and depends on this.
    m_showW = this;

    resize(ToastWidth, ToastHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 pixel wide screen starting at 0, right() is 1919 and the toast lands at x
        // 1664, y 30.
        move(area.right() - ToastWidth - 5, area.top() + 30);
    }
    followPanel(true);
    if (DataManager *directory = m_host.dataManager()) {
        if (RecentManager *recent = directory->recentManager())
            connect(recent, &RecentManager::totalUnreadChanged, this, &ShowNewMessageTipWidget::closeWhenRead);
    }
}

ShowNewMessageTipWidget::~ShowNewMessageTipWidget()
{
    if (m_showW == this)
        m_showW = nullptr;
}

void ShowNewMessageTipWidget::showNewMessageTip(PanelHost &host, BaseNode::Type type, const QString &id,
                                                const QPixmap &picture, const QString &title,
                                                const QString &text, const QString &msgId)
{
    if (m_showW)
        m_showW->setInfo(type, id, picture, title, text);
    else
        new ShowNewMessageTipWidget(host, type, id, picture, title, text);
    // Has to follow setInfo(), which clears the id of the message shown before.
    m_showW->setMessageId(msgId);
    m_showW->show();
}

void ShowNewMessageTipWidget::messageWithdrawn(BaseNode::Type type, const QString &id, const QString &msgId,
                                               const QString &notice)
{
    if (m_showW && !msgId.isEmpty())
        m_showW->withdraw(type, id, msgId, notice);
}

void ShowNewMessageTipWidget::withdraw(BaseNode::Type type, const QString &id, const QString &msgId,
                                       const QString &notice)
{
    // A later message may have taken over the toast; a withdrawal of the earlier one must not
    // overwrite it.
    if (m_msgId != msgId || m_type != type || m_id != id)
        return;
    m_text->setText(wrappedText(notice, this));
    describe();
    // The message is gone, so a repeated withdrawal finds no match and leaves the notice alone.
    m_msgId.clear();
}

void ShowNewMessageTipWidget::closeWhenRead()
{
    // Needs no null checks: the constructor makes the connection leading here only when both
    // managers exist.
    RecentManager *recent = m_host.dataManager()->recentManager();
    // Both enumerations number the conversation kinds alike, apart from a fixed offset.
    BaseNode *node = recent->getNode(RecentManager::Type(int(m_type) - Conversation::NodeTypeOffset), m_id);
    const BaseRecentNode *entry = node ? RecentModel::recentNode(node) : nullptr;
    // The signal concerns the total of all conversations, so the toast checks its own entry. If
    // that has no node in the list, the toast stays.
    if (entry && entry->unreadCount == 0)
        close();
}

void ShowNewMessageTipWidget::destroy()
{
    if (m_showW)
        m_showW->deleteLater();
}

void ShowNewMessageTipWidget::setInfo(BaseNode::Type type, const QString &id, const QPixmap &picture,
                                      const QString &title, const QString &text)
{
    // Disconnecting and connecting again keeps the connection single, and gives one to a toast
    // that was built while there was no main panel.
    followPanel(false);
    fill(picture, title, text);
    m_type = type;
    m_id = id;
    m_msgId.clear();
    followPanel(true);
}

void ShowNewMessageTipWidget::fill(const QPixmap &picture, const QString &title, const QString &text)
{
    const QFontMetrics metrics(font());
    m_picture->setPixmap(picture);
    m_title->setText(metrics.elidedText(title, Qt::ElideRight, ElideWidth));
    m_text->setText(wrappedText(text, this));
    // Comes last because it reads the labels set above, elided as they are.
    describe();
}

void ShowNewMessageTipWidget::describe()
{
    // A reader hears what is shown, a withdrawn message's notice included.
    QString text = m_text->text();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The two-argument arg() fills both places in one pass, so a "%2" inside a title is left as it
    // is. Title "Anna" and the lines "Hi" and "there" give "Anna: Hi there".
    setAccessibleDescription(tr("%1: %2").arg(m_title->text(), text));
}

// Exactly one connection closes the toast with the main panel.
void ShowNewMessageTipWidget::followPanel(bool on)
{
    QWidget *panel = m_host.mainDialog();
    if (!panel)
        return;
    // The slot is a member function, which UniqueConnection needs to recognise a duplicate; a
    // lambda would not do.
    if (on)
        connect(panel, &QObject::destroyed, this, &QWidget::close, Qt::UniqueConnection);
    else
        disconnect(panel, &QObject::destroyed, this, &QWidget::close);
}

QString ShowNewMessageTipWidget::titleText() const
{
    return m_title->text();
}

QString ShowNewMessageTipWidget::bodyText() const
{
    return m_text->text();
}

void ShowNewMessageTipWidget::updateRect()
{
}

void ShowNewMessageTipWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 202));
}

void ShowNewMessageTipWidget::showEvent(QShowEvent *event)
{
    QBaseDialog::showEvent(event);
    QTimer::singleShot(0, this, &ShowNewMessageTipWidget::updateRect);
}

void ShowNewMessageTipWidget::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (MainDialog *panel = m_host.mainDialog()) {
        // Brings back a minimised panel before it is activated, so the conversation opens in a
        // visible window.
        panel->showNormal();
        panel->activateWindow();
    }
    m_host.chatManager()->setCurrentChat(m_type, m_id);
    // Deferred, since the toast is still handling its own mouse event.
    deleteLater();
}
