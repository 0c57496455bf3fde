// The user list: "u" entries with attributes "s1" to "s18" and a description.
#include "fuzzsupport.h"

#include "Data/profilereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    QVector<UserListEntry> entries;
    if (!ProfileReader::parseUserList(Fuzz::bytes(data, size), &entries))
        FUZZ_CHECK(entries.isEmpty());
    const quint32 known = ((1u << UserListEntry::AttributeCount) - 1) << 1;
    for (const UserListEntry &entry : qAsConst(entries)) {
        FUZZ_CHECK((entry.present & ~known) == 0);
        for (int n = 1; n <= UserListEntry::AttributeCount; ++n)
            FUZZ_CHECK(entry.has(n) || entry.value(n).isEmpty());
        FUZZ_CHECK(entry.hasDescription || entry.description.isEmpty());
    }
    return 0;
}
