#ifndef FIELDINVENTORY_H
#define FIELDINVENTORY_H

#include "command.h"

#include <QtGlobal>

#include <cstddef>

// Every field the client reads from outside, one row each: from which
// command of the message server or which web reply, of what kind, the most
// kept of it and the one place it is cut. A command of the routing table
// or a web reply the client reads without rows here is a fault the
// inventory's test finds.
namespace FieldInventory {

enum class Kind : quint8 {
    None,    // the packet carries nothing the client reads
    Key,     // ids, tokens, codes and numbers: compared, echoed or counted, never shown
    Text,    // a text kept or shown on several lines
    Line,    // a text shown on one line: a name, a title, a preview
    List,    // items of a list, per packet or reply, or per turn
    Nesting, // levels of a document
    Picture, // bytes downloaded or pixels decoded
    Bytes,   // bytes a reply may bring before it is read
};

struct Field
{
    Command command;     // Command(0) for a web reply or a file server's answer
    const char *reply;   // the reply's name; null for a command
    const char *name;
    Kind kind;
    qint64 most;         // characters, items, levels, bytes or pixels; 0: kept as sent
    const char *bound;   // the bound as the place names it
    const char *place;   // Class::function that cuts it
    // What of a command's packet the row covers: "p0" for a parameter by its
    // place, "parameters" for the line read whole, "body" for the content,
    // else a property's name; space between. And the functions that read
    // them, when the handler hands the packet on to any beyond place.
    const char *reads = nullptr;
    const char *readers = nullptr;
};

// A web reply or a file server's answer the client reads, and the function
// that reads it.
struct WebReply
{
    const char *name;
    const char *reader;
};

struct Fields
{
    const Field *rows;
    std::size_t size;
    const Field *begin() const { return rows; }
    const Field *end() const { return rows + size; }
};

struct WebReplies
{
    const WebReply *rows;
    std::size_t size;
    const WebReply *begin() const { return rows; }
    const WebReply *end() const { return rows + size; }
};

Fields fields();
WebReplies webReplies();

const char *kindName(Kind kind);

} // namespace FieldInventory

#endif // FIELDINVENTORY_H
