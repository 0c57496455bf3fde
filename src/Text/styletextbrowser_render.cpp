// Turning a message body into bubbles, cards and notices of the view, and the
// pictures that arrive from the file server afterwards.
#include "styletextbrowser.h"

#include "Text/cutnotice.h"
#include "Text/vmfbody.h"
#include "Data/boundedxml.h"
#include "Network/filesocketthreadfordownload.h"
#include "Network/chattransferkeeper.h"
#include "Text/messagefiles.h"
#include "Text/textframes.h"
#include "Network/fieldbounds.h"
#include "Text/bubblepalette.h"
#include "View/viewlog.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QRegExp>
#include <QScopeGuard>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// Serves both as the resource to load and as the picture's name in the document; endPictureFetch
// also passes it on for a fetch that failed.
const char pictureFallback[] = ":/images/Tool/delete.png";
const QString emoticonMarker = QStringLiteral("/:");

QRegExp linkPattern()
{
    return QRegExp(QStringLiteral("((http|https|ftp)://|(www)\\.)(\\w+)(\\.?[\\.a-z0-9/:?%&=\\-_+#;]*)"),
                   Qt::CaseInsensitive, QRegExp::RegExp);
}

// Takes the second part of a text split at semicolons, where a File element keeps its file id:
// "a;b;c" gives "b", while "a" and "a;" both give an empty string.
QString secondField(const QString &text)
{
    const int semicolon = text.indexOf(QLatin1Char(';'));
    return semicolon < 0 ? QString() : text.section(QLatin1Char(';'), 1, 1);
}

// The picture that stands for one that cannot be shown, decoded once and
// kept in each document under one name.
void insertFallbackPicture(QTextCursor &cursor)
{
    static const QImage fallback(QString::fromLatin1(pictureFallback));
    cursor.insertImage(fallback, QString::fromLatin1(pictureFallback));
}

// A picture may be at most this much larger than its message announced: the
// announced size is the file's byte count, so an honest sender never needs it.
constexpr qint64 PictureSizeSlack = 64 * 1024;

} // namespace

// What one call of insertMessage keeps while it walks a body.
struct StyleTextBrowser::RenderState
{
    // Decides where a file's data may come from. ThisDevice and History draw from what is stored,
    // while Live may start downloads; insertMessage derives it from the display flags.
    enum Origin { ThisDevice, Live, History };

    // Points at the caller's last time, so each bubble opened during the walk moves it on. It is
    // set before the walk and must outlive the state.
    QDateTime *lastTime = nullptr;
    QString msgId;
    QString senderId;
    QString senderName;
    QDateTime time;
    MessageState::State state = MessageState::Read;
    int flags = 0;
    Origin origin = History;
    // True while the cursor stands inside a bubble of this message. A card or notice needs it
    // false first, or it would be nested in the bubble; closeBubble sees to that.
    bool open = false;
    bool received = true;
    // A mention counts only in a received message that is still unread.
    bool alertCandidate = false;
    bool atMe = false;
    bool ended = false; // a card that ends the walk without the finish
    EmoticonCount emoticons;
    CutNotice cut;                 // what the body's marker and the view's bounds left out
    // Compared with PictureFetchesPerMessage. A repeated picture counts as well, even when it
    // shares a running fetch.
    int fetched = 0; // pictures this message fetches
    // The message in plain words, gathered during the walk and sent out with sgnAtFlag at its end.
    QString alert;
    QString expression; // the alert's word for an emoticon
};

// Expects the suffix without its dot and ignores case, so "EXE" is refused like "exe". An empty
// suffix is accepted.
bool StyleTextBrowser::isCacheable(const QString &suffix)
{
    return suffix.compare(QLatin1String("exe"), Qt::CaseInsensitive) != 0
        && suffix.compare(QLatin1String("lnk"), Qt::CaseInsensitive) != 0
        && suffix.compare(QLatin1String("ico"), Qt::CaseInsensitive) != 0;
}

// Appends the file ids of a body to the list, keeping what is already in it and adding repeated
// ids again. A body that does not parse adds nothing, and only direct children of the root element
// are looked at.
void StyleTextBrowser::foundFileInMessage(QStringList &fileIds, const QString &body)
{
    QDomDocument doc;
    if (!BoundedXml::setContent(doc, body, lcView()))
        return;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != QLatin1String("File"))
            continue;
        const QString id = secondField(e.text());
        if (!id.isEmpty())
            fileIds << id;
    }
}

QTextCharFormat StyleTextBrowser::noticeFormat(const QColor &color) const
{
    QTextCharFormat format;
    // 50 is QFont::Normal on the weight scale used here.
    format.setFontWeight(50);
    format.setFontFamily(font().family());
    format.setForeground(QBrush(color, Qt::SolidPattern));
    return format;
}

// Adds a message at the end and scrolls there in any case, even if the user was reading further
// up.
void StyleTextBrowser::appendMessage(const QString &msgId, const QString &senderId, const QDateTime &time,
                                     const QString &senderName, const QString &body, MessageState::State state,
                                     int flags)
{
    insertMessage(m_endCursor, m_lastTime, msgId, senderId, time, senderName, body, state, flags);
    scrollToBottom();
}

// Shows a plain text that has no message id. It is not parsed as a body, so links, markers and
// tags in it appear as they were written.
void StyleTextBrowser::appendTextMessage(const QString &senderId, const QDateTime &time, const QString &text,
                                         bool received)
{
    beginInsertFrame(m_endCursor, m_lastTime, QString(), time, senderId, received, MessageState::Read, 0);
    m_endCursor.insertText(text, noticeFormat(Qt::black));
    endInsertFrame(m_endCursor);
}

// Safe to call before each piece of text: a bubble that is already open is reused, so text,
// mentions and pictures in a row share one.
void StyleTextBrowser::openBubble(QTextCursor &cursor, RenderState &state)
{
    if (state.open)
        return;
    beginInsertFrame(cursor, *state.lastTime, state.msgId, state.time, state.senderId, state.received, state.state,
                     state.flags);
    state.open = true;
}

// One line down takes the cursor out of the frame. With no bubble open it must not move, since it
// would skip over whatever stands below.
void StyleTextBrowser::closeBubble(QTextCursor &cursor, RenderState &state)
{
    if (!state.open)
        return;
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
    state.open = false;
}

// Gives the text a bubble of its own. The running bubble is closed first and none is open
// afterwards, so text that follows in the message starts a new one.
void StyleTextBrowser::insertNotice(QTextCursor &cursor, RenderState &state, bool received, const QString &text)
{
    closeBubble(cursor, state);
    beginInsertFrame(cursor, *state.lastTime, state.msgId, state.time, state.senderId, received, state.state, 0);
    cursor.insertText(text, noticeFormat(Qt::black));
    cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
}

// Tells the user what was left out. The lines join the message's bubble if one is open, which is
// why insertMessage calls this before it closes the bubble.
void StyleTextBrowser::insertCutLines(QTextCursor &cursor, RenderState &state)
{
    const QStringList lines = state.cut.lines();
    if (lines.isEmpty())
        return;
    const QTextCharFormat format = noticeFormat(state.received ? BubblePalette::midGrey : QColor(Qt::white));
    if (state.open) {
        cursor.insertBlock();
    } else {
        // After a card: a bubble of their own, which takes over none of the
        // message's places (its card stays the one its links and states find).
        beginInsertFrame(cursor, *state.lastTime, QString(), state.time, state.senderId, state.received,
                         MessageState::Read, 0);
        // ... yet goes with the message when it is withdrawn.
        TextFrames::setProperty(cursor.currentFrame(), MsgLinesOf, state.msgId);
        // Set by hand because the frame was not begun through openBubble; without it closeBubble
        // below would leave the cursor inside.
        state.open = true;
    }
    // The separator breaks the line without starting a new block, so all lines stay one paragraph.
    cursor.insertText(lines.join(QChar::LineSeparator), format);
    closeBubble(cursor, state);
}

void StyleTextBrowser::insertLinkText(QTextCursor &cursor, const QString &text)
{
    const QTextCharFormat saved = cursor.charFormat();
    QTextCharFormat format;
    format.setAnchorHref(text);
    format.setAnchor(true);
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setForeground(QBrush(QColor(53, 110, 254, 255), Qt::SolidPattern));
    cursor.insertText(text, format);
    // Without this, text typed in behind the link would inherit its anchor and colour.
    cursor.setCharFormat(saved);
}

// Handles one marker found at the given position and returns where the text goes on. If no code
// starts there, the marker is inserted as plain text: at position 5 the result is 7. Since the
// position moves past what was read, the callers' loops come to an end.
int StyleTextBrowser::insertEmoticonOrMarker(QTextCursor &cursor, const QString &text, int position,
                                             EmoticonCount *count, QString *alert, const QString &expression)
{
    const auto code = emoticonAt(text, position);
    if (code == emoticonMap()->constEnd()) {
        cursor.insertText(emoticonMarker);
        if (alert)
            *alert += emoticonMarker;
        return position + emoticonMarker.size();
    }
    // Past the message's emoticons a code is text: no picture to place.
    const bool drawn = insertEmoticon(cursor, code.key(), code.value().first, count);
    // The alert carries a word for a drawn picture and the code itself for one that was not drawn.
    // Callers that need no alert pass null.
    if (alert)
        *alert += drawn ? expression : code.key();
    return position + code.key().size();
}

// Each piece of the text is looked at once: a message costs what its length
// does, however many codes it holds.
void StyleTextBrowser::renderText(QTextCursor &cursor, RenderState &state, const QString &text)
{
    // Opened even for an empty text, so a message with an empty Text element still gets its
    // bubble.
    openBubble(cursor, state);
    QRegExp link = linkPattern();
    const QTextCharFormat ownFormat = noticeFormat(Qt::white);
    int position = 0;
    while (position < text.size()) {
        // Once the message's emoticons are drawn, the rest is one run of text.
        const int marker = state.emoticons.shown < state.emoticons.most ? text.indexOf(emoticonMarker, position) : -1;
        // The stretch before the next marker, or all the rest if there is none. In "hi /:x" the
        // marker is at 3 and the segment is "hi ". The "://" of an address does not contain the
        // marker, so it does not split a link.
        const QString segment = text.mid(position, (marker < 0 ? text.size() : marker) - position);
        int done = 0;
        while (done < segment.size()) {
            // Goes through the segment link by link. Offsets here count from the start of the
            // segment, not of the text.
            const int at = link.indexIn(segment, done);
            if (at < 0) {
                const QString rest = segment.mid(done);
                if (!state.received) {
                    cursor.insertText(rest, ownFormat);
                } else {
                    state.alert += rest;
                    cursor.insertText(rest);
                }
                break;
            }
            // Skipped when a link starts right at the current offset and there is nothing in front
            // of it.
            if (at > done)
                cursor.insertText(segment.mid(done, at - done));
            insertLinkText(cursor, link.cap(0));
            done = at + link.matchedLength();
        }
        if (marker < 0)
            break;
        // Continues behind the code or the plain marker, and adds to the message's emoticon count,
        // which the search for the next marker depends on.
        position = insertEmoticonOrMarker(cursor, text, marker, &state.emoticons, &state.alert, state.expression);
    }
}

// Draws one File element. The type picks the form, and the origin decides between a stored file, a
// download and a notice. Setting state.ended tells insertMessage to stop the walk after this card.
void StyleTextBrowser::renderFile(QTextCursor &cursor, RenderState &state, const QDomElement &element)
{
    const int type = element.attribute(QStringLiteral("type")).toInt();
    // Past the message's bounds an element is only counted.
    if (!state.cut.admitFile(type))
        return;
    const QString fileId = secondField(element.text());
    // A live file is fetched by its id, so without one there is nothing to offer. Stored messages
    // go on, as their files are looked up by message and name.
    if (state.origin == RenderState::Live && fileId.isEmpty())
        return;
    // Read bounded: the card, its icon, its links and the lookups measure it.
    const QString name = FieldBounds::middleCut(element.attribute(QStringLiteral("name")), FieldBounds::FileName);
    // A missing or unreadable size becomes 0.
    const quint64 size = element.attribute(QStringLiteral("size")).toULongLong();
    const MessageFileServer server = fileServerFor(element.attribute(QStringLiteral("fshost")));
    // Also true for a message the user sent from another device, where the origin is not
    // ThisDevice.
    const bool own = state.flags & DisplayOwn;

    switch (type) {
    case VmfBody::File:
    case VmfBody::Folder: {
        // A card is a frame of its own and must not land inside the text bubble.
        closeBubble(cursor, state);
        // The file was sent from here, so it is shown as a finished upload with its local path and
        // no download is offered.
        if (state.origin == RenderState::ThisDevice) {
            addFinishUpload(cursor, *state.lastTime, state.msgId, state.senderId, name,
                            MessageFiles::pathByMessageAndName(m_context.store, state.msgId, name), size, state.time, state.state,
                            type == VmfBody::Folder);
            return;
        }
        struct_DownInfo info;
        info.ip = server.host;
        info.port = server.port;
        info.fileId = fileId;
        info.senderId = state.senderId;
        info.time = state.time;
        info.msgId = state.msgId;
        info.fileName = name;
        info.size = size;
        info.isFolder = type == VmfBody::Folder;
        const QString path = MessageFiles::pathByMessage(m_context.store, state.msgId);
        const bool live = state.origin == RenderState::Live;
        // Only a message from the history that has a stored path sets this flag. A live one starts
        // without it, even if a path is already known.
        addCancelDownload(cursor, *state.lastTime, info, path, !live && !path.isEmpty(), true, own);
        // A live file card is the last thing drawn of its message; in the history the walk goes on
        // to the next element.
        state.ended = live;
        return;
    }
    case VmfBody::Picture: {
        // Pictures stand within the text, so they share the bubble instead of closing it.
        openBubble(cursor, state);
        const QString path = MessageFiles::picturePath(m_context.store, m_context.settings, state.msgId, name, fileId);
        // The stored file comes first and needs no network. A live message may otherwise fetch up
        // to its limit, and beyond that, or in the history, the fallback is shown. A picture sent
        // from this device whose file is not found draws nothing.
        if (!path.isEmpty())
            showStoredPicture(cursor, path, state.msgId, &state.emoticons.animated);
        else if (state.origin == RenderState::Live && state.fetched < PictureFetchesPerMessage) {
            ++state.fetched;
            fetchPicture(cursor, state.msgId, state.senderId, name, size, fileId, server);
        } else if (state.origin != RenderState::ThisDevice) {
            insertFallbackPicture(cursor);
        }
        // History needs no alert text, because sgnAtFlag is not sent for messages already read.
        if (state.origin != RenderState::History)
            state.alert += tr("[picture]");
        return;
    }
    case VmfBody::Voice: {
        closeBubble(cursor, state);
        if (state.origin == RenderState::Live) {
            // The card stands at the message's place until the clip is here.
            addVoice(cursor, *state.lastTime, state.msgId, state.senderName, state.senderId, QString(), QString(),
                     state.time, own, state.state);
            // Comes after addVoice because the end of the download looks for the waiting card by
            // message id; with the order reversed there might be none to find.
            downloadVoice(server.host, server.port, fileId, state.senderId, state.senderName, state.msgId, name,
                          size, VmfBody::Voice);
            state.ended = true;
            return;
        }
        const QString path = MessageFiles::pathByMessageAndName(m_context.store, state.msgId, name);
        const bool thisDevice = state.origin == RenderState::ThisDevice;
        // Outside a live message nothing is downloaded: the clip is either on disk or reported as
        // failed.
        if (!path.isEmpty())
            addVoice(cursor, *state.lastTime, state.msgId, state.senderName, state.senderId, path, path, state.time,
                     thisDevice || own, state.state);
        else
            insertNotice(cursor, state, !thisDevice && state.received, tr("Voice failed download %0").arg(name));
        // A voice message from elsewhere ends with its clip, while one sent from this device lets
        // the walk continue.
        state.ended = !thisDevice;
        return;
    }
    case VmfBody::Video:
        // Gives a notice only and leaves state.ended alone, so elements after a video are still
        // drawn.
        insertNotice(cursor, state, state.origin != RenderState::ThisDevice && state.received,
                     tr("[video message], view it on your phone!"));
        return;
    default:
        return;
    }
}

// Lays out one message at the cursor. App cards, tips and messages still to be signed are dealt
// with first, without parsing the body here. Otherwise the body's elements are walked in order,
// the cut lines follow, and a mention of the user is announced last.
void StyleTextBrowser::insertMessage(QTextCursor &cursor, QDateTime &lastTime, const QString &msgId,
                                     const QString &senderId, const QDateTime &time, const QString &senderName,
                                     const QString &body, MessageState::State state, int flags)
{
    if (flags & DisplayAppCard) {
        appendLinkMessage(cursor, lastTime, msgId, senderId, time, senderName, body, state, flags);
        return;
    }
    // Without an id the body is not read as markup but shown as a tip.
    if (msgId.isEmpty()) {
        insertTip(cursor, body);
        return;
    }
    const bool received = !(flags & DisplayOwn);
    // The body stays hidden until the message is signed. The bubble is given Unread whatever state
    // was passed in; own messages are not held back.
    if ((flags & DisplayMustSign) && received && state != MessageState::Signed) {
        beginInsertFrame(cursor, lastTime, msgId, time, senderId, true, MessageState::Unread, flags);
        cursor.insertText(tr("You have a message need to sign, click to view"));
        cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
        return;
    }
    QDomDocument doc;
    // A body that does not parse leaves the document as it was, since no edit has begun yet.
    if (!BoundedXml::setContent(doc, body, lcView()))
        return;
    // The layout runs once for the whole message, not once per piece.
    cursor.beginEditBlock();
    // Ends the edit block on each early return below, for a refused body as well as for a live
    // card. The normal end does it by hand.
    auto endEdit = qScopeGuard([&cursor] { cursor.endEditBlock(); });
    const CutNotice cut = CutNotice::of(doc.documentElement());
    // The whole body is replaced by one line, so none of its elements is drawn and no fetch
    // starts.
    if (cut.refused) {
        beginInsertFrame(cursor, lastTime, msgId, time, senderId, received, state, flags);
        cursor.insertText(CutNotice::refusedLine(),
                          noticeFormat(received ? BubblePalette::midGrey : QColor(Qt::white)));
        cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
        return;
    }

    RenderState st;
    st.expression = tr("[expression]");
    st.lastTime = &lastTime;
    st.msgId = msgId;
    st.senderId = senderId;
    st.senderName = senderName;
    st.time = time;
    st.state = state;
    st.flags = flags;
    st.received = received;
    st.alertCandidate = received && state == MessageState::Unread;
    st.cut = cut;
    // An own message counts as ThisDevice unless DisplayOtherDevice is set. Of the rest, one
    // without DisplayRead is Live and one with it keeps the default, History. An own message from
    // another device can therefore be either.
    if ((flags & DisplayOwn) && !(flags & DisplayOtherDevice))
        st.origin = RenderState::ThisDevice;
    else if (!(flags & DisplayRead))
        st.origin = RenderState::Live;

    bool finish = true; // the walk ended where the finish follows
    QDomElement e = doc.documentElement().firstChildElement();
    for (; !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Text")) {
            // The text passes through the cut first, so what exceeds the bounds is not drawn and
            // can be reported by insertCutLines.
            renderText(cursor, st, st.cut.takeChars(e.text()));
        } else if (tag == QLatin1String("at")) {
            openBubble(cursor, st);
            // The fields are id and name: "7;Ann" shows "@Ann". split() returns at least one field
            // even for an empty text, so the first one can be read without a check.
            const QStringList fields = e.text().split(QLatin1Char(';'));
            // A mention without a name shows what it has.
            const QString name = fields.size() > 1 ? fields.at(1) : fields.at(0);
            const QTextCharFormat saved = cursor.charFormat();
            QTextCharFormat mention;
            mention.setForeground(QBrush(Qt::blue, Qt::SolidPattern));
            cursor.insertText(QLatin1Char('@') + name, mention);
            // Puts the former format back, or the text after the mention would turn blue as well.
            cursor.setCharFormat(saved);
            // The id decides, not the name shown: a mention with a single field has no id to
            // compare and raises no alert.
            if (st.alertCandidate && fields.size() > 1 && fields.at(0) == ownUserId())
                st.atMe = true;
            st.alert += QLatin1Char('@') + name;
        } else if (tag == QLatin1String("File")) {
            renderFile(cursor, st, e);
            // finish is false from here on, so the function returns after the cut lines and sends
            // no mention.
            if (st.ended) {
                finish = false;
                break;
            }
        } else if (tag == QLatin1String("Location")) {
            insertNotice(cursor, st, st.received, tr("[location message], view it on your phone!"));
            // A location also ends the walk, but finish stays true: the bubble is closed and an
            // earlier mention is still announced.
            break;
        }
    }
    // The offers after the end of the walk are not shown: the user learns
    // how many there were.
    st.cut.countOffersAfter(e);
    // Must come after the count above, which adds to the lines, and before closeBubble, so that
    // the lines can still join the open bubble.
    insertCutLines(cursor, st);
    if (!finish)
        return;
    closeBubble(cursor, st);
    // Whoever hears of the mention finds the message laid out.
    endEdit.dismiss();
    // The guard was dismissed just before; otherwise it would end the same edit block a second
    // time on return.
    cursor.endEditBlock();
    // Sent only now, when the alert holds the text of the whole walk.
    if (!(flags & DisplayRead) && st.atMe)
        emit sgnAtFlag(msgId, time, st.alert);
}

// Writes a body straight into the text at the cursor, without bubbles, cards or notices. Only text
// and pictures are drawn; other files, mentions and locations are passed over, and the state is
// not used.
void StyleTextBrowser::insertMessage(QTextCursor &cursor, const QString &msgId, const QString &senderId,
                                     const QString &body, MessageState::State)
{
    QDomDocument doc;
    if (!BoundedXml::setContent(doc, body, lcView()))
        return;
    cursor.beginEditBlock();
    // Covers the way out for a refused body as well as the normal end.
    const auto endEdit = qScopeGuard([&cursor] { cursor.endEditBlock(); });
    CutNotice cut = CutNotice::of(doc.documentElement());
    if (cut.refused) {
        cursor.insertText(CutNotice::refusedLine());
        return;
    }
    EmoticonCount emoticons;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("File")) {
            const QString fileId = secondField(e.text());
            // Checked before admitFile, so files that are not drawn here do not use up the bounds
            // or appear in the cut lines.
            if (e.attribute(QStringLiteral("type")).toInt() != VmfBody::Picture || fileId.isEmpty())
                continue;
            // A picture beyond the bounds is not fetched, only counted for the lines at the end.
            if (cut.admitFile(VmfBody::Picture))
                fetchPicture(cursor, msgId, senderId, e.attribute(QStringLiteral("name")),
                             e.attribute(QStringLiteral("size")).toULongLong(), fileId,
                             fileServerFor(e.attribute(QStringLiteral("fshost"))));
            continue;
        }
        if (e.tagName() != QLatin1String("Text"))
            continue;
        const QString text = cut.takeChars(e.text());
        QRegExp link = linkPattern();
        int position = 0;
        // The next link stays valid until the walk passes it: the text is
        // searched once, not again after every code.
        int at = link.indexIn(text, position);
        // Belongs to the match at "at", and the two must be renewed together: cap() gives the text
        // of the latest search.
        QString address = link.cap(0);
        while (position < text.size()) {
            const int marker = emoticons.shown < emoticons.most ? text.indexOf(emoticonMarker, position) : -1;
            // Neither a marker nor a link is left, so the rest goes in as one piece.
            if (marker < 0 && at < 0) {
                cursor.insertText(text.mid(position));
                break;
            }
            // Whichever comes first is handled first. With a link at 4 and a marker at 10, the
            // link is written and the marker is found again in the next round.
            if (at >= 0 && (marker < 0 || at < marker)) {
                cursor.insertText(text.mid(position, at - position));
                // Web addresses, never local files; the text stays text.
                const QString href = QUrl::fromUserInput(address).toString(QUrl::FullyEncoded);
                // Both values are escaped because insertHtml would read a quote, '<' or '&' from
                // the message as markup.
                cursor.insertHtml(QStringLiteral("<a href=\"%1\"><span style=\" color:blue;\">%2</span></a><br>")
                                      .arg(href.toHtmlEscaped(), address.toHtmlEscaped()));
                position = at + address.size();
                // Searching from behind the written link yields the next one, or -1, which leaves
                // only markers to look for.
                at = link.indexIn(text, position);
                address = link.cap(0);
                continue;
            }
            cursor.insertText(text.mid(position, marker - position));
            position = insertEmoticonOrMarker(cursor, text, marker, &emoticons, nullptr, QString());
            // The code just consumed may have covered the start of the known link. With a code
            // from 4 to 8 and a link at 6, the search starts again at 8; a link at 8 or later
            // stays valid.
            if (at >= 0 && at < position) {
                at = link.indexIn(text, position);
                address = link.cap(0);
            }
        }
    }
    const QStringList lines = cut.lines();
    // The separator in front keeps the lines apart from the last text, as there is no bubble to
    // set them off.
    if (!lines.isEmpty())
        cursor.insertText(QChar(QChar::LineSeparator) + lines.join(QChar::LineSeparator));
}

void StyleTextBrowser::showStoredPicture(QTextCursor &cursor, const QString &path, const QString &msgId,
                                         int *animated)
{
    // Named by its path: two pictures of the same file name stay apart. No
    // movie per still picture: each would keep a whole frame.
    insertPictureFile(cursor, path, path, ViewPictureWidth, ViewPictureHeight, msgId, animated);
}

// The limit is the same for each picture, whatever its name.
qint64 StyleTextBrowser::pictureBudget(const QString &) const
{
    return MessagePicturePixels;
}

// Puts a spinner at the cursor and queues the picture under its cache path. One entry in
// m_pictureFetches exists per path, first waiting without a thread, then running with one, until
// endPictureFetch removes it.
void StyleTextBrowser::fetchPicture(QTextCursor &cursor, const QString &msgId, const QString &senderId,
                                    const QString &fileName, quint64 size, const QString &fileId,
                                    const MessageFileServer &server)
{
    const QString savePath = MessageFiles::cachePath(m_context.settings, fileId, fileName);
    auto running = m_pictureFetches.find(savePath);
    if (running != m_pictureFetches.end()) {
        // The same file shown twice waits for the one fetch.
        const QString name = savePath + QLatin1Char('#') + QString::number(running->spinners.size());
        // The names must differ so that each spinner can be found and replaced. The first carries
        // the bare path, so the list has one entry when the second arrives and that one gets "#1",
        // the next "#2". pictureFile strips this ending again.
        running->spinners << name;
        insertLoading(cursor, name);
        return;
    }
    // The spinner has to be in the document before the queue is started, since
    // startWaitingPictures drops a picture that has no spinner on show.
    insertLoading(cursor, savePath);
    PictureFetch fetch;
    fetch.spinners << savePath;
    fetch.msgId = msgId;
    fetch.senderId = senderId;
    fetch.fileName = fileName;
    fetch.size = size;
    fetch.fileId = fileId;
    fetch.server = server;
    // Map and queue are filled together: the queue holds the order of those waiting, the map what
    // is needed to fetch them.
    m_pictureFetches.insert(savePath, fetch);
    m_pictureQueue << savePath;
    startWaitingPictures();
}

// Moves one waiting entry to running. The entry must exist already, because operator[] would
// otherwise create an empty one and fetch nothing useful.
void StyleTextBrowser::startPictureFetch(const QString &savePath)
{
    PictureFetch &fetch = m_pictureFetches[savePath];
    // A view that closes cancels it; it deletes itself when it ends.
    FileSocketThreadForDownload *thread = createViewDownload(fetch.server.host, fetch.server.port, fileServerSite());
    thread->fileName = fetch.fileName;
    thread->fileSize = fetch.size;
    // A message that announces a small picture cannot have a huge one fetched.
    if (fetch.size <= quint64(std::numeric_limits<qint64>::max() - PictureSizeSlack))
        thread->maximumSize = qint64(fetch.size) + PictureSizeSlack;
    // These fields travel with the thread so that insertImage can record the received file from
    // its sender.
    thread->messageId = fetch.msgId;
    thread->ownerTexts = QStringList{fetch.senderId};
    // A set thread marks the fetch as running and goes together with the counter below;
    // endPictureFetch lowers the counter only for an entry that has one.
    fetch.thread = thread;
    ++m_runningPictureFetches;
    connect(thread, &FileSocketThreadForDownload::error, this, &StyleTextBrowser::insertImageError);
    connect(thread, &FileSocketThreadForDownload::down, this, &StyleTextBrowser::insertImage);
    // Cancelling ends the fetch like an error, so its slot is freed and the spinners are replaced.
    connect(thread, &FileSocketThreadForDownload::sgncancel, this, [this, savePath] {
        insertImageError(savePath, QString());
    });
    thread->download(fetch.fileId, savePath);
}

// Starts queued pictures in the order they came, until the limit is reached or the queue is empty.
// It is called after each new entry and after each finished fetch.
void StyleTextBrowser::startWaitingPictures()
{
    while (!m_pictureQueue.isEmpty() && m_runningPictureFetches < PictureFetchesAtOnce) {
        const QString savePath = m_pictureQueue.takeFirst();
        // A picture no longer on show is dropped without using a slot, and the loop goes on to the
        // next.
        if (isWaitingPictureShown(savePath))
            startPictureFetch(savePath);
        else
            m_pictureFetches.remove(savePath);
    }
}

// One spinner left in the text is enough to keep the fetch. A path without an entry has no
// spinners and counts as not shown.
bool StyleTextBrowser::isWaitingPictureShown(const QString &savePath) const
{
    // A spinner whose text was cleared or removed has nothing to stand in for.
    const QStringList spinners = m_pictureFetches.value(savePath).spinners;
    return std::any_of(spinners.cbegin(), spinners.cend(),
                       [this](const QString &name) { return getMovieByUrl(name) != nullptr; });
}

// Removes a path from the queue and the map alike. An entry left in the map would make
// fetchPicture wait for a fetch that is no longer going to start.
void StyleTextBrowser::dropGoneWaitingPictures()
{
    // Only the front is looked at: the others go when their turn comes, so
    // no fetch or edit walks the whole queue.
    while (!m_pictureQueue.isEmpty() && !isWaitingPictureShown(m_pictureQueue.first()))
        m_pictureFetches.remove(m_pictureQueue.takeFirst());
}

int StyleTextBrowser::runningPictureFetches() const
{
    return m_runningPictureFetches;
}

// The common end of each fetch, good or bad. An empty picture means failure and shows the fallback
// in place of every spinner of that path.
void StyleTextBrowser::endPictureFetch(const QString &savePath, const QString &picture)
{
    // Taken out before anything else happens, so a late signal for the same path finds no running
    // fetch. The copy keeps the spinner names for the loop below.
    const PictureFetch fetch = m_pictureFetches.take(savePath);
    if (fetch.thread)
        --m_runningPictureFetches;
    // Whether it reads is a worker's to find out: the fallback shows if not.
    const QString shown = picture.isEmpty() ? QString::fromLatin1(pictureFallback) : picture;
    for (const QString &name : fetch.spinners)
        stopLoading(name, shown, fetch.msgId);
    // Comes last, when the counter has gone down and a slot is free for the next picture.
    startWaitingPictures();
}

// Takes over a picture that has arrived: records it, replaces its spinners, and keeps the view at
// the end if it was there.
void StyleTextBrowser::insertImage(const QString &savePath, const QString &)
{
    auto *thread = qobject_cast<FileSocketThreadForDownload *>(sender());
    // Ignores a signal that no longer fits: the entry is gone or still waiting, or the path has
    // since been fetched anew by another thread. Without a sender, on a direct call, only the
    // entry is checked.
    if (!m_pictureFetches.value(savePath).thread || (thread && m_pictureFetches.value(savePath).thread != thread))
        return;
    if (thread)
        MessageFiles::recordReceived(m_context.store, thread->fileName, thread->fileSize, thread->messageId, savePath);
    QScrollBar *bar = verticalScrollBar();
    // Measured before the picture goes in, because its height moves the maximum. Less than 25 from
    // the end, or nothing to scroll, counts as being at the end.
    const bool follow = bar->maximum() == bar->minimum() || bar->maximum() - bar->value() < 25;
    endPictureFetch(savePath, savePath);
    if (follow)
        scrollToBottom();
}

// Ends a failed or cancelled fetch under the same check as insertImage. Nothing is recorded in the
// store and the view is not scrolled.
void StyleTextBrowser::insertImageError(const QString &savePath, const QString &)
{
    auto *thread = qobject_cast<FileSocketThreadForDownload *>(sender());
    if (!m_pictureFetches.value(savePath).thread || (thread && m_pictureFetches.value(savePath).thread != thread))
        return;
    endPictureFetch(savePath, QString());
}
