#ifndef COMMANDROUTES_H
#define COMMANDROUTES_H

#include "command.h"

#include <array>

class Packet;

// The one table of where a packet of the message server goes: what the
// connection does with it on arrival, then which parts of the client take it
// and in which order.
namespace CommandRoutes {

// What the connection does with a received packet.
enum class Arrival : quint8 {
    Ignore,        // dropped (also every command not listed)
    Reply,         // handed on with the request it answers; dropped when none is held
    Release,       // its request is let go; nobody waits for the answer
    Push,          // handed on without a request
    // Replies the connection reads itself before handing them on:
    LoginReply,    // a refusal fails the login, an answer releases what waited for it
    UserInfoReply, // "resend" answers are dropped; unasked ones only with a body
    PasswordReply, // told through its own signal, never handed on
    SyncReply,     // handed on without the request
    MessageReply,  // a "resend" answer sends the request again, a few times
    CreateReply,   // takes the description from the request
};

// The parts that take a packet once the connection hands it on.
enum class Handler : quint8 {
    None,
    Directory,
    Chat,
    SessionLogin,
    SessionStatus,
    SessionElsewhere,
    WebPlugins,
    WebSharedFile,
    UserConfig,      // the colleagues whose logins are told
    UserConfigSaved, // asks for that list again
    GroupList,       // then asks for the users, the offline files and the brands
    SyncState,       // a "resend" answer asks for the users again
    UserList,
    AskGroupList,    // after the contacts, the groups are asked for
};

struct Route
{
    Command command;
    // When set, the row holds only for packets with this first parameter;
    // such rows come before the command's general one.
    const char *firstParameter;
    Arrival arrival;
    // In the order they take the packet; None ends the list.
    std::array<Handler, 2> handlers;
};

// The route of a packet; one of an unknown command is ignored and handled by
// nobody.
const Route &route(const Packet &packet);

} // namespace CommandRoutes

#endif // COMMANDROUTES_H
