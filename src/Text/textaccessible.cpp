/*
 * Presents rich-text views to assistive technology as a tree: the view, then the top-level frames
 * of its document, then the links and pictures inside a frame. The factory picks the view's kind
 * from its class name, and message children exist only for a History view that is a
 * MessageBrowser. Nodes are made on request and registered with QAccessible; the level above keeps
 * their ids and deletes them by id. Spoken names are built from frame properties and document
 * fragments when asked for. When the keyboard reaches a link or picture, the same path is walked
 * down from the view and a focus event is sent.
 */
#include "textaccessible.h"

#include "Text/framelocator.h"
#include "Text/messagebrowser.h"
#include "Text/messageframeproperty.h"

#include <QAbstractTextDocumentLayout>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QWindow>

namespace {

// Of a long message a reader hears this much in its name; the text
// interface has the rest.
constexpr int SpokenChars = 1000;

// Only the top-level widget is asked, since a nested one usually has no native window of its own.
// The result is still null before that window has been created.
QWindow *windowOf(const QWidget *widget)
{
    return widget ? widget->window()->windowHandle() : nullptr;
}

// A null rectangle stays null, so that "no place" does not turn into the viewport's corner. With
// that corner at (100, 200) on screen, a rectangle at (10, 20) comes out at (110, 220) with its
// size unchanged.
QRect globalRect(const QWidget *viewport, const QRect &rect)
{
    return rect.isNull() ? QRect() : QRect(viewport->mapToGlobal(rect.topLeft()), rect.size());
}

// A link or picture of a message, where the keyboard stands.
class StopAccessible : public QAccessibleInterface
{
public:
    // The parent is kept as an id, not a pointer: looking the id up gives null once the parent is
    // gone, where a stored pointer would dangle.
    StopAccessible(MessageBrowser *view, QTextFrame *frame, QAccessible::Id parent, const MessageStops::Stop &stop)
        : m_view(view)
        , m_frame(frame)
        , m_parent(parent)
        , m_stop(stop)
    {
    }

    const MessageStops::Stop &stop() const { return m_stop; }

    // Both are QPointers, which turn null when the view or frame is destroyed. A client may still
    // hold this interface then, so the methods that reach into the view test this first.
    bool isValid() const override { return m_view && m_frame; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return windowOf(m_view); }
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::accessibleInterface(m_parent); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text type) const override
    {
        if (!isValid() || type != QAccessible::Name)
            return QString();
        if (!m_stop.isLink())
            return m_stop.pictureKind == KindVideo ? TextAccessible::tr("video") : TextAccessible::tr("picture");
        QString words = m_stop.text;
        // An embedded object stands in the text as one replacement character. Left in, it would
        // give a link made only of a picture a non-empty name, and the card title below would
        // never be used.
        words.remove(QChar::ObjectReplacementCharacter);
        words = words.simplified();
        // A link card is a picture: it is read by its title.
        return words.isEmpty() ? m_frame->frameFormat().property(MsgCardName).toString().left(SpokenChars) : words;
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return isValid() ? globalRect(m_view->viewport(), m_view->stopRect(m_stop)) : QRect(); }
    QAccessible::Role role() const override { return m_stop.isLink() ? QAccessible::Link : QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.readOnly = true;
        // Returns before the lines below, which need a living view to ask for focus and geometry.
        if (!isValid() || !m_view->isVisible()) {
            state.invisible = true;
            return state;
        }
        state.linked = m_stop.isLink();
        // Both halves are needed: the view can remember a stop while another widget has the
        // keyboard. The message's focusChild relies on this flag.
        state.focused = m_view->hasFocus() && m_view->focusStop() == m_stop;
        state.offscreen = !m_view->viewport()->rect().intersects(m_view->stopRect(m_stop));
        return state;
    }

private:
    QPointer<MessageBrowser> m_view;
    QPointer<QTextFrame> m_frame;
    QAccessible::Id m_parent;
    MessageStops::Stop m_stop;
};

// One message, tip or card, read by its sender, time and what it holds.
class MessageAccessible : public QAccessibleInterface
{
public:
    MessageAccessible(MessageBrowser *view, QTextFrame *frame)
        : m_view(view)
        , m_frame(frame)
    {
    }
    // The stops are registered with QAccessible and known here only by id, so they have to be
    // deleted before the ids are lost.
    ~MessageAccessible() override { dropStops(); }

    const QTextFrame *frame() const { return m_frame; }

    bool isValid() const override { return m_view && m_frame; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return windowOf(m_view); }
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    // Searches through child(), so interfaces of stops not asked for before are made on the way.
    // Gives null when the view lacks the keyboard.
    QAccessibleInterface *focusChild() const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *stop = child(i);
            if (stop && stop->state().focused)
                return stop;
        }
        return nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    int childCount() const override { return stops().size(); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<MessageStops::Stop> found = stops();
        return index >= 0 && index < found.size() ? stopInterface(found.at(index)) : nullptr;
    }
    // Comparing pointers works because stopInterface hands back the same object while the document
    // is unchanged. If child() made a new one per call, nothing would match.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; child && i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

    QString text(QAccessible::Text type) const override
    {
        return isValid() && type == QAccessible::Name ? TextAccessible::messageText(m_view, m_frame) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // The frame's rectangle is in document coordinates, so the scroll offset is taken off
        // before mapping to the screen: a frame at 500 with the bar at 480 lies at 20 in the
        // viewport. Aligning rounds outwards, so fractional edges are not cut off.
        const QRectF inDocument = FrameLocator(*m_view, *m_view->document()->documentLayout()).frameRect(m_frame);
        const QPoint scrolled(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
        return globalRect(m_view->viewport(), inDocument.toAlignedRect().translated(-scrolled));
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        if (!isValid() || !m_view->isVisible()) {
            state.invisible = true;
            return state;
        }
        // The viewport is mapped to the screen because rect() already answers in screen
        // coordinates. A null rectangle intersects nothing and so counts as offscreen.
        const QRect shown(m_view->viewport()->mapToGlobal(QPoint(0, 0)), m_view->viewport()->size());
        state.offscreen = !shown.intersects(rect());
        return state;
    }

    // The stop's interface, made once for as long as the document holds it.
    QAccessibleInterface *stopInterface(const MessageStops::Stop &stop) const
    {
        // The cache is keyed by document position, and an edit can shift positions, so a new
        // revision empties it. The view must be alive here: child() gets no stops for a dead one,
        // and stopFocused passes a living one.
        if (m_revision != m_view->document()->revision()) {
            dropStops();
            m_revision = m_view->document()->revision();
        }
        auto it = m_stops.constFind(stop.start);
        if (it != m_stops.constEnd()) {
            // The cast holds because m_stops receives ids of StopAccessible objects only. Put no
            // other type into it.
            auto *known = static_cast<StopAccessible *>(QAccessible::accessibleInterface(*it));
            // The target is compared as well as the stop itself, so that an interface is reused
            // only for a link leading to the same place.
            if (known && known->stop() == stop && known->stop().href == stop.href)
                return known;
            // The insert below overwrites this key. Without deleting first, the old id would be
            // lost and its interface would stay registered.
            QAccessible::deleteAccessibleInterface(*it);
        }
        // Asking for the id needs a non-const pointer, hence the cast; the message itself is not
        // changed.
        auto *made = new StopAccessible(m_view, m_frame, QAccessible::uniqueId(const_cast<MessageAccessible *>(this)),
                                        stop);
        m_stops.insert(stop.start, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // Scanned afresh on each call, within the frame's own positions. An invalid message gives an
    // empty list, which makes childCount zero and child() null.
    QList<MessageStops::Stop> stops() const
    {
        if (!isValid())
            return {};
        return MessageStops::within(m_view->document(), m_frame->firstPosition(), m_frame->lastPosition(),
                                    m_view->emoticonMap());
    }
    void dropStops() const
    {
        for (QAccessible::Id id : qAsConst(m_stops))
            QAccessible::deleteAccessibleInterface(id);
        m_stops.clear();
    }

    QPointer<MessageBrowser> m_view;
    QPointer<QTextFrame> m_frame;
    // A stop's start -> its interface, while the document is unchanged.
    mutable QHash<int, QAccessible::Id> m_stops;
    // Starts at a value no document revision has, so the first request takes the current one.
    mutable int m_revision = -1;
};

// What a bubble holds, its pictures, emoticons and mentions in words.
QString bubbleWords(const MessageBrowser *view, const QTextFrame *frame)
{
    const QTextDocument *doc = view->document();
    const EmoticonMap *emoticons = view->emoticonMap();
    QStringList lines;
    int length = 0;
    // Ends at the document's end, the frame's end or the spoken limit, whichever comes first. The
    // length is tested between blocks, so the last one may overshoot: a line of 990 characters and
    // one of 50 join to 1041, and the final cut brings that to 1000.
    for (QTextBlock block = doc->findBlock(frame->firstPosition());
         block.isValid() && block.position() < frame->lastPosition() && length < SpokenChars; block = block.next()) {
        QString line;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // The order of the tests matters: an emoticon can be an ordinary image object, so the
            // emoticon map is asked before the image is called a picture or video. With no map,
            // such images fall through to those words.
            const int type = format.objectType();
            QString word;
            if (type == MentionObjectType) {
                word = format.stringProperty(QTextFormat::AnchorName);
            } else if (type == GifObjectType
                       || (type == QTextFormat::ImageObject && emoticons
                           && emoticons->contains(format.toImageFormat().name()))) {
                word = TextAccessible::tr("emoticon");
            } else if (type == QTextFormat::ImageObject) {
                word = format.property(MsgKind).toInt() == KindVideo ? TextAccessible::tr("video")
                                                                      : TextAccessible::tr("picture");
            }
            if (!word.isEmpty()) {
                // Neighbouring characters of equal format share one fragment, so two identical
                // emoticons in a row can arrive with length 2 and must be said twice. The spaces
                // keep the word apart from the text around it.
                for (int i = 0; i < fragment.length(); ++i)
                    line += QLatin1Char(' ') + word + QLatin1Char(' ');
            } else {
                line += fragment.text();
            }
        }
        // Objects given no word above still left their replacement character. Simplifying then
        // folds the doubled spaces from the padding, and lines left empty are skipped.
        line.remove(QChar::ObjectReplacementCharacter);
        line = line.simplified();
        if (!line.isEmpty()) {
            lines << line;
            length += line.size();
        }
    }
    return lines.join(QLatin1Char(' ')).left(SpokenChars);
}

QString cardWords(const QTextFrameFormat &format, int kind)
{
    const QString name = format.property(MsgCardName).toString().left(SpokenChars);
    switch (kind) {
    case KindFile:
    case KindFolder: {
        QStringList parts{kind == KindFolder ? TextAccessible::tr("folder %1").arg(name)
                                             : TextAccessible::tr("file %1").arg(name)};
        // A missing size reads as 0 and is left unsaid.
        const qint64 bytes = format.property(MsgCardSize).toLongLong();
        if (bytes > 0)
            parts << QLocale().formattedDataSize(bytes);
        // A progress property wins over the status text, so a running transfer is read by its
        // percentage even if a status is set.
        if (format.hasProperty(MsgProgress)) {
            parts << TextAccessible::tr("%1% transferred").arg(format.property(MsgProgress).toInt());
        } else {
            const QString status = format.property(MsgStatusText).toString().left(SpokenChars);
            // With no status, an unfinished card says "not downloaded", while a finished one adds
            // an empty part.
            parts << (status.isEmpty() && !format.property(MsgDone).toBool() ? TextAccessible::tr("not downloaded")
                                                                              : status);
        }
        // Drops that empty part, which would otherwise leave a trailing comma: a finished file
        // without size or status reads just "file" and its name.
        parts.removeAll(QString());
        return parts.join(QLatin1String(", "));
    }
    case KindVoice:
        // The property that holds bytes for files is read as seconds for voice messages.
        return TextAccessible::tr("voice message, %1 s").arg(format.property(MsgCardSize).toInt());
    case KindVideo:
        return name.isEmpty() ? TextAccessible::tr("video") : TextAccessible::tr("video %1").arg(name);
    case KindLink:
        return TextAccessible::tr("link %1").arg(name);
    default:
        // Other kinds have no words; messageText fills in for them when there is a sender.
        return QString();
    }
}

} // namespace

// Qt calls this with the object's class name and then those of its base classes, so subclasses of
// the named views match too. Null lets Qt go on looking.
QAccessibleInterface *TextAccessible::factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("InPutTextBrowser"))
        return new TextAccessible(static_cast<QTextEdit *>(object), TextAccessible::Compose);
    if (className == QLatin1String("StyleTextBrowser") || className == QLatin1String("LogTextBrowser"))
        return new TextAccessible(static_cast<QTextEdit *>(object), TextAccessible::History);
    return nullptr;
}

TextAccessible::TextAccessible(QTextEdit *edit, Kind kind)
    : EditTextAccessible(edit, kind == Compose ? QAccessible::EditableText : QAccessible::Document)
    , m_kind(kind)
{
}

TextAccessible::~TextAccessible()
{
    // Deleting a message's interface runs its destructor, which in turn drops the stops below it.
    for (QAccessible::Id id : qAsConst(m_messages))
        QAccessible::deleteAccessibleInterface(id);
}

// Null for a compose box and for a History view of another class; the callers take that to mean
// there are no message children.
MessageBrowser *TextAccessible::messageView() const
{
    return m_kind == History ? qobject_cast<MessageBrowser *>(edit()) : nullptr;
}

// Only direct children of the root count. Frames nested deeper belong to the message around them.
QList<QTextFrame *> TextAccessible::messageFrames() const
{
    return messageView() ? edit()->document()->rootFrame()->childFrames() : QList<QTextFrame *>();
}

QAccessibleInterface *TextAccessible::messageInterface(QTextFrame *frame) const
{
    const auto it = m_messages.constFind(frame);
    if (it != m_messages.constEnd()) {
        auto *known = static_cast<MessageAccessible *>(QAccessible::accessibleInterface(*it));
        // A new frame may get the address of a destroyed one and so find its entry. The old
        // interface's frame pointer is null by then, the test fails, and the entry is replaced.
        if (known && known->isValid() && known->frame() == frame)
            return known;
        QAccessible::deleteAccessibleInterface(*it);
        m_messages.remove(frame);
    }
    // Frames that went leave their interfaces behind: dropped now and then.
    if (m_messages.size() > 2 * edit()->document()->rootFrame()->childFrames().size() + 64) {
        // With 100 frames the sweep waits until more than 264 entries are held, which spreads its
        // cost over many calls; the constant keeps small views from sweeping often. Erasing
        // already yields the next entry, so only the other branch steps forward.
        for (auto old = m_messages.begin(); old != m_messages.end();) {
            auto *message = static_cast<MessageAccessible *>(QAccessible::accessibleInterface(*old));
            if (message && message->isValid()) {
                ++old;
            } else {
                QAccessible::deleteAccessibleInterface(*old);
                old = m_messages.erase(old);
            }
        }
    }
    auto *made = new MessageAccessible(messageView(), frame);
    m_messages.insert(frame, QAccessible::registerAccessibleInterface(made));
    return made;
}

// Child widgets come first and messages after them. child() and indexOfChild() must keep this same
// order.
int TextAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + messageFrames().size();
}

QAccessibleInterface *TextAccessible::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets)
        return QAccessibleWidget::child(index);
    const QList<QTextFrame *> frames = messageFrames();
    // With 2 child widgets, index 3 is the second message frame. An index past the last frame
    // gives null.
    return index - widgets < frames.size() ? messageInterface(frames.at(index - widgets)) : nullptr;
}

int TextAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const int widgets = QAccessibleWidget::childCount();
    const int own = QAccessibleWidget::indexOfChild(child);
    // Message interfaces have no QObject, so a child that has one cannot be a message, and the
    // frames need no search.
    if (own >= 0 || !child || child->object())
        return own;
    const QList<QTextFrame *> frames = messageFrames();
    for (int i = 0; i < frames.size(); ++i) {
        // Looks up without creating: a frame whose interface was never made cannot be the one
        // asked about.
        const auto it = m_messages.constFind(frames.at(i));
        if (it != m_messages.constEnd() && QAccessible::accessibleInterface(*it) == child)
            return widgets + i;
    }
    return -1;
}

void TextAccessible::stopFocused(MessageBrowser *view, const MessageStops::Stop &stop)
{
    if (!stop.isValid())
        return;
    // The query may make the interface through the factory, or find none or one of another class,
    // hence the checked cast.
    auto *document = dynamic_cast<TextAccessible *>(QAccessible::queryAccessibleInterface(view));
    if (!document || document->messageView() != view)
        return;
    QTextCursor at(view->document());
    at.setPosition(stop.start);
    QTextFrame *frame = at.currentFrame();
    QTextFrame *root = view->document()->rootFrame();
    // Climbs from the innermost frame, such as one nested in a message, to the child of the root
    // that has a message interface. A stop lying directly in the root climbs past it to null, and
    // no event is sent.
    while (frame && frame->parentFrame() != root)
        frame = frame->parentFrame();
    if (!frame)
        return;
    auto *message = static_cast<MessageAccessible *>(document->messageInterface(frame));
    // The event carries the interface itself, since a stop has no QObject to name. Asking for it
    // here also registers it if the reader has not met it yet.
    QAccessibleEvent event(message->stopInterface(stop), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

QString TextAccessible::messageText(const MessageBrowser *view, const QTextFrame *frame)
{
    const QTextFrameFormat format = frame->frameFormat();
    const int kind = format.property(MsgKind).toInt();
    QString what = kind == KindText ? bubbleWords(view, frame) : cardWords(format, kind);
    const QString senderId = format.property(MsgSender).toString();
    // Tips and the time lines between messages say only what they show.
    if (senderId.isEmpty())
        return what;
    // Reached only with a sender, so a bubble without words is still announced; a tip without
    // words stays empty.
    if (what.isEmpty())
        what = tr("empty message");
    const QString name = view->senderName(senderId).left(SpokenChars);
    const QDateTime time = format.property(MsgTime).toDateTime();
    if (!time.isValid())
        return tr("%1: %2").arg(name, what);
    // The three values go in with a single call, so a "%1" typed in a name or message is not taken
    // for a placeholder. 4 March, 9:05 reads as "03/04 09:05".
    return tr("%1, %2: %3").arg(name, time.toString(QStringLiteral("MM/dd hh:mm")), what);
}

// The kind alone is not enough: a compose box can be set read-only, and then replaceText must
// leave it alone.
bool TextAccessible::writable() const
{
    return m_kind == Compose && !edit()->isReadOnly();
}

QString TextAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return plainText();
    QString text = QAccessibleWidget::text(type);
    // A name set on the widget wins; the default is only for views that have none.
    if (type == QAccessible::Name && text.isEmpty()) {
        text = m_kind == Compose ? tr("Message to send") : tr("Messages");
    }
    return text;
}

void TextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex)
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(startIndex));
    const QRect rect = edit()->cursorRect(cursor);
    QScrollBar *bar = edit()->verticalScrollBar();
    // The rectangle is relative to the viewport, so its top is the distance to scroll: with the
    // bar at 300, a top of 450 moves it to 750 and one of -40 to 260, both bringing the line to
    // the upper edge. A line already in view does not move.
    if (rect.top() < 0 || rect.bottom() > edit()->viewport()->height())
        bar->setValue(bar->value() + rect.top());
}

// Reports no attributes, with start and end both at the offset: an empty run. Both pointers are
// written without a check, so callers must pass real ones.
QString TextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = bounded(offset);
    return QString();
}

// Selects the range and types over it, so removal and insertion undo as one step. Equal offsets
// only insert, and an empty text only deletes.
void TextAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (!writable())
        return;
    QTextCursor cursor(edit()->document());
    cursor.setPosition(bounded(startOffset));
    cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
