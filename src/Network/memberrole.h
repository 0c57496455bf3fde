#ifndef MEMBERROLE_H
#define MEMBERROLE_H

// A member's standing in a group. Teams and discussions keep Member for
// everyone, their owner included.
struct MemberRole {
    enum Value { Member = 0, Admin = 1, Owner = 2 };
};

#endif // MEMBERROLE_H
