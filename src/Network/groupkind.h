#ifndef GROUPKIND_H
#define GROUPKIND_H

// What a group is: its record's kind, and the kind a creation asks for.
namespace GroupKind {
enum Kind { Group = 0, Team = 1, Discussion = 2 };
} // namespace GroupKind

#endif // GROUPKIND_H
