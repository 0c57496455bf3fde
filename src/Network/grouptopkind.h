#ifndef GROUPTOPKIND_H
#define GROUPTOPKIND_H

// What a message kept on top of a group conversation is.
namespace GroupTopKind {
enum Kind { Mention = 0, Pinned = 1 };
} // namespace GroupTopKind

#endif // GROUPTOPKIND_H
