// A group's member list as the chat engine reads it: every child of the
// root "l" is a member, ids upper-cased, nothing when it does not parse.
#include "fuzzsupport.h"

#include "Data/memberlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    const QString xml = QString::fromUtf8(Fuzz::bytes(data, size));
    QList<ListedMember> members;
    if (!MemberList::read(xml, &members))
        FUZZ_CHECK(members.isEmpty());
    for (const ListedMember &member : qAsConst(members))
        FUZZ_CHECK(member.id == member.id.toUpper());
    return 0;
}
