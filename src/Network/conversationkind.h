#ifndef CONVERSATIONKIND_H
#define CONVERSATIONKIND_H

// The kind of a conversation, as stored in the conversation list and passed
// between the chat engine, the list and the pages. Directory nodes number
// their kinds two higher (see BaseNode::Type).
struct Conversation {
    enum Kind { Person = 0, Group = 1, Bulk = 2, Board = 3, Verify = 4 };

    static constexpr int NodeTypeOffset = 2;
};

#endif // CONVERSATIONKIND_H
