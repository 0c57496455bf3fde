// The message view from the keyboard: Tab stands on its links and pictures
// one by one, drawn with a mark and told to a screen reader, and Return or
// Space opens them as a click or a double click would.
#include "messagebrowser.h"

#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Text/messageframeproperty.h"
#include "Text/styledocumentlayout.h"
#include "Text/textaccessible.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Room kept between a stop brought into sight and the view's edge.
constexpr int SightMargin = 4;

} // namespace

MessageStops::Stop MessageBrowser::focusStop() const
{
    if (!m_stop.hasSelection())
        return MessageStops::Stop();
    // Still the whole link or picture it was: an edit inside it ends it.
    const QList<MessageStops::Stop> found =
        MessageStops::within(document(), m_stop.selectionStart(), m_stop.selectionEnd(), emoticonMap());
    for (const MessageStops::Stop &stop : found) {
        if (stop.start == m_stop.selectionStart() && stop.end == m_stop.selectionEnd())
            return stop;
    }
    return MessageStops::Stop();
}

QRect MessageBrowser::stopRect(const MessageStops::Stop &stop) const
{
    if (!stop.isValid())
        return QRect();
    QTextCursor at(document());
    at.setPosition(stop.start);
    const QRect first = cursorRect(at);
    at.setPosition(stop.end);
    const QRect last = cursorRect(at);
    // A link that wraps is marked on its first line.
    if (last.top() != first.top())
        return QRect(first.topLeft(), QSize(qMax(1, viewport()->width() - first.left()), first.height()));
    return first.united(last);
}

QString MessageBrowser::senderName(const QString &senderId) const
{
    if (const auto *layout = qobject_cast<const StyleDocumentLayout *>(document()->documentLayout())) {
        if (layout->nameMap() && layout->nameMap()->contains(senderId))
            return layout->nameMap()->value(senderId);
    }
    if (m_context.directory) {
        if (const PersonData *person = m_context.directory->findPersonData(senderId)) {
            if (!person->name().isEmpty())
                return person->name();
        }
    }
    return tr("Someone");
}

bool MessageBrowser::focusNextPrevChild(bool next)
{
    const MessageStops::Stop current = focusStop();
    int from = 0;
    if (current.isValid()) {
        from = next ? current.end : current.start;
    } else {
        // From what is in sight, so the first Tab never scrolls far away.
        const QPoint edge = next ? QPoint(0, 0) : QPoint(viewport()->width() - 1, viewport()->height() - 1);
        from = cursorForPosition(edge).position();
        if (next)
            from = cursorForPosition(edge).block().position();
    }
    const MessageStops::Stop stop = MessageStops::next(document(), from, next, emoticonMap());
    if (stop.isValid()) {
        standOn(stop);
        return true;
    }
    m_stop = QTextCursor();
    viewport()->update();
    // Past the last stop the focus leaves the view, without the text
    // browser's own walk over anchors, which scrolls and selects.
    return QTextEdit::focusNextPrevChild(next);
}

void MessageBrowser::standOn(const MessageStops::Stop &stop)
{
    m_stop = QTextCursor(document());
    m_stop.setPosition(stop.start);
    m_stop.setPosition(stop.end, QTextCursor::KeepAnchor);
    // Scrolled only as far as brings it into sight: the view keeps its place.
    const QRect rect = stopRect(stop);
    QScrollBar *bar = verticalScrollBar();
    if (rect.top() < 0 || rect.height() > viewport()->height())
        bar->setValue(bar->value() + rect.top() - SightMargin);
    else if (rect.bottom() > viewport()->height())
        bar->setValue(bar->value() + rect.bottom() - viewport()->height() + SightMargin);
    viewport()->update();
    TextAccessible::stopFocused(this, stop);
}

void MessageBrowser::openStop(const MessageStops::Stop &stop)
{
    if (stop.isLink()) {
        emit anchorClicked(QUrl(stop.href));
        return;
    }
    PictureHit picture;
    picture.found = true;
    picture.name = stop.picture;
    picture.kind = stop.pictureKind;
    // As a double click does: a video card's picture opens its clip.
    if (picture.kind == KindVideo)
        openLocalFile(picture.name);
    else if (!picture.name.isEmpty())
        pictureDoubleClicked(picture);
}

void MessageBrowser::keyPressEvent(QKeyEvent *event)
{
    const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space;
    if (opens && !(event->modifiers() & ~Qt::KeypadModifier)) {
        const MessageStops::Stop stop = focusStop();
        if (stop.isValid()) {
            event->accept();
            openStop(stop);
            return;
        }
    }
    GIFTextBrowser::keyPressEvent(event);
}

void MessageBrowser::focusInEvent(QFocusEvent *event)
{
    // Tabbed into anew, the view starts from what is in sight.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_stop = QTextCursor();
    GIFTextBrowser::focusInEvent(event);
    viewport()->update();
}

void MessageBrowser::focusOutEvent(QFocusEvent *event)
{
    GIFTextBrowser::focusOutEvent(event);
    viewport()->update();
}

void MessageBrowser::paintEvent(QPaintEvent *event)
{
    GIFTextBrowser::paintEvent(event);
    if (!hasFocus())
        return;
    const QRect rect = stopRect(focusStop());
    if (rect.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(-2, -1, 1, 0));
}
