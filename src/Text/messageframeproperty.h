#ifndef MESSAGEFRAMEPROPERTY_H
#define MESSAGEFRAMEPROPERTY_H

#include <QTextFormat>

// Every message, card, tip and divider of a message view is one frame in the
// document's root frame; these ids name the values its frame format carries.
// An absent value reads as 0, "" or false, which every reader relies on.
enum MessageFrameProperty {
    MsgSpinner = QTextFormat::UserProperty,         // QMovie* of a sending own item
    MsgTime = QTextFormat::UserProperty + 1,        // QDateTime
    MsgSender = QTextFormat::UserProperty + 2,      // user id, empty for tips
    MsgLogSide = QTextFormat::UserProperty + 3,     // favourites viewer's own side
    MsgSide = QTextFormat::UserProperty + 4,        // MessageSide
    MsgState = QTextFormat::UserProperty + 5,       // msg_state, or MessageTipState on icon tips
    MsgFlags = QTextFormat::UserProperty + 6,       // MessageDisplayFlags
    MsgId = QTextFormat::UserProperty + 7,
    MsgFileId = QTextFormat::UserProperty + 8,
    MsgKind = QTextFormat::UserProperty + 9,        // MessageCardKind
    MsgStatusText = QTextFormat::UserProperty + 10,
    MsgDone = QTextFormat::UserProperty + 11,
    MsgCardImage = QTextFormat::UserProperty + 12,  // QPixmap (file cards) or QImage (video)
    MsgCardName = QTextFormat::UserProperty + 13,
    MsgCardSize = QTextFormat::UserProperty + 14,
    MsgProgress = QTextFormat::UserProperty + 15,   // presence matters first
    MsgLinesOf = QTextFormat::UserProperty + 16,    // id of the message whose cut lines follow its card
    MsgNoSelection = QTextFormat::UserProperty - 1  // presence only
};

// Values of MsgSide. Layout and painting treat any value of 2 or more like a
// tip and a negative one like a peer's message.
enum MessageSide {
    SidePeer = 0,
    SideOwn = 1,
    SideTip = 2,
    SideHistory = 3,
    SideIconTip = 4
};

// Values of MsgKind; absent is a text bubble. Not the wire's MessageKind.
enum MessageCardKind {
    KindText = 0,
    KindFile = 1,
    KindFolder = 2,
    KindVoice = 3,
    KindVideo = 4,
    KindLink = 5
};

// Bits of the int that travels with every message into the view (MsgFlags).
enum MessageDisplayFlag {
    DisplayRead = 1,
    DisplayOwn = 2,
    DisplayOtherDevice = 4,
    DisplayMustSign = 8,
    DisplayAppCard = 16
};
typedef int MessageDisplayFlags;

// Message states as bubbles carry them (MessageState::State plus the
// view's own signed state).
enum MessageViewState {
    ViewWithdrawn = -1,
    ViewRead = 0,
    ViewUnread = 1,
    ViewSending = 2,
    ViewFailed = 3,
    ViewNoMark = 4,
    ViewSigned = 5
};

// Icon of a tip with icon (side 4), kept in MsgState; the message view
// exposes the same values as its Tip_State.
enum MessageTipState {
    TipInfo = 0,
    TipOk = 1,
    TipNo = 2
};

// Object types of the text browsers' inline objects.
enum TextObjectType {
    GifObjectType = QTextFormat::UserObject + 1,
    MentionObjectType = QTextFormat::UserObject + 2
};

// Side of a frame for layout and painting: absent or negative reads as a
// peer's message.
inline int messageSide(const QTextFormat &format, int property = MsgSide)
{
    const int side = format.property(property).toInt();
    return side < 0 ? SidePeer : side;
}

// The frame of a message or tip in the flow of the text, as wide as the
// view allows, before its own margins and properties.
inline QTextFrameFormat messageFrameFormat(qreal padding)
{
    QTextFrameFormat format;
    format.setBorder(1);
    format.setPadding(padding);
    format.setPosition(QTextFrameFormat::InFlow);
    format.setWidth(QTextLength());
    return format;
}

#endif // MESSAGEFRAMEPROPERTY_H
