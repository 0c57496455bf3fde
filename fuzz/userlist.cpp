// The user list: "u" entries with attributes "s1" to "s18" and a description,
// read straight from the bytes or by the XML reader alike.
#include "fuzzsupport.h"

#include "Data/profilereader.h"
#include "Data/userlistscanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    QVector<UserListEntry> entries;
    const QByteArray list = Fuzz::bytes(data, size);
    const bool read = ProfileReader::parseUserList(list, &entries);
    if (!read)
        FUZZ_CHECK(entries.isEmpty());
    // A list read straight from its bytes gives what the XML reader gives.
    QVector<UserListEntry> byReader;
    FUZZ_CHECK(ProfileReader::parseUserListByReader(list, &byReader) == read);
    FUZZ_CHECK(byReader.size() == entries.size());
    // So does one located and read an entry at a time, as it is applied.
    ReadUserList located;
    FUZZ_CHECK(ProfileReader::readForApplying(list, &located) == read);
    if (!located.starts.isEmpty()) {
        FUZZ_CHECK(located.starts.size() == byReader.size());
        UserListEntry entry;
        for (int i = 0; i < located.starts.size() && i < byReader.size(); ++i) {
            FUZZ_CHECK(UserListScanner::readEntry(list, located.starts.at(i), &entry));
            FUZZ_CHECK(entry.present == byReader.at(i).present && entry.description == byReader.at(i).description);
            for (int n = 1; n <= UserListEntry::AttributeCount; ++n)
                FUZZ_CHECK(entry.value(n) == byReader.at(i).value(n));
        }
    }
    for (int i = 0; i < entries.size() && i < byReader.size(); ++i) {
        FUZZ_CHECK(entries.at(i).present == byReader.at(i).present);
        FUZZ_CHECK(entries.at(i).hasDescription == byReader.at(i).hasDescription);
        FUZZ_CHECK(entries.at(i).description == byReader.at(i).description);
        for (int n = 1; n <= UserListEntry::AttributeCount; ++n)
            FUZZ_CHECK(entries.at(i).value(n) == byReader.at(i).value(n));
    }
    const quint32 known = ((1u << UserListEntry::AttributeCount) - 1) << 1;
    for (const UserListEntry &entry : qAsConst(entries)) {
        FUZZ_CHECK((entry.present & ~known) == 0);
        for (int n = 1; n <= UserListEntry::AttributeCount; ++n)
            FUZZ_CHECK(entry.has(n) || entry.value(n).isEmpty());
        FUZZ_CHECK(entry.hasDescription || entry.description.isEmpty());
    }
    return 0;
}
