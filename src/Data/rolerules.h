#ifndef ROLERULES_H
#define ROLERULES_H

#include <QString>

// The role rules of a login reply: which of a colleague's contact fields may
// be viewed and which of one's own edited (mobile, phone, e-mail, address),
// whether files may be sent, and the attachment and batch limits. A rule the
// document leaves out keeps its value.
struct RoleRules
{
    enum Kind { ProfileView = 1, ProfileEdit = 2, MessageRights = 3 };
    // The contact fields the rules name, by the flag the rules give each
    // (1 to 4); NoRule for a field they leave alone.
    enum ContactFlag { NoRule = 0, MobileRule = 1, PhoneRule = 2, EmailRule = 3, AddressRule = 4 };

    bool profileView[4] = {true, true, true, true};
    bool profileEdit[4] = {true, true, true, true};
    bool fileSendDisabled = false;
    QString attachSizeLimit = QStringLiteral("-1");
    int batchPersonLimit = -1;

    // An unreadable document changes nothing.
    void parse(const QString &xml);
    // A mask of bits (mode 0) or a single bit (mode 1); anything else is
    // ignored.
    void applyProfileRole(int kind, int mask, int mode);
    void setProfileValue(int kind, bool flag1, bool flag2, bool flag3, bool flag4);
};

#endif // ROLERULES_H
