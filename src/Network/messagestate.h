#ifndef MESSAGESTATE_H
#define MESSAGESTATE_H

// The states a stored message row takes (column Msg_State) and the flag bits a
// message carries on the wire ("msgflag"). Bound as values in SQL, never
// written into statements.
namespace MessageState {
enum State {
    Withdrawn = -1,
    Read = 0,
    Unread = 1, // incoming; for an own one-to-one message: delivered
    Sending = 2,
    Failed = 3,
    ReadElsewhere = 4, // in group rows also shown while open, or delivered
    Signed = 5
};
} // namespace MessageState

// The kinds ("msgtype") of one-to-one messages.
namespace MessageKind {
enum Kind { Chat = 0, Bulk = 1, Special = 2, Application = 3, Card = 5 };
} // namespace MessageKind

// What a stored message row holds (column Msg_Type).
namespace MessageType {
enum Type { Plain = 0, AppCard = 5 };
} // namespace MessageType

// The states of a stored verification request (table vel_Msg_Verify).
namespace VerifyState {
// NoticeSeen: a rejection of the user's own request that was shown.
enum State { New = 0, Accepted = 1, Ignored = 2, Rejected = 3, NoticeSeen = 4 };
} // namespace VerifyState

namespace MessageFlag {
enum Flag {
    MustSign = 0x20000,
    AutoReply = 0x100000,
    Pinned = 0x400000
};
} // namespace MessageFlag

#endif // MESSAGESTATE_H
