// A group's member list as the chat engine reads it: every child of the
// root "l" is a member, ids upper-cased, none that a replaced character
// touched, nothing when it does not parse; read as sent and as text.
#include "fuzzsupport.h"

#include "Data/memberlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    const QByteArray body = Fuzz::bytes(data, size);
    for (bool asText : {false, true}) {
        QList<ListedMember> members;
        const bool read = asText ? MemberList::read(QString::fromUtf8(body), &members) : MemberList::read(body, &members);
        if (!read)
            FUZZ_CHECK(members.isEmpty());
        for (const ListedMember &member : qAsConst(members))
            FUZZ_CHECK(member.id == member.id.toUpper() && !member.id.contains(QChar::ReplacementCharacter));
    }
    return 0;
}
