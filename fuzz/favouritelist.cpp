// The favourites list as the chat engine reads it from the server: a list
// that is not whole keeps nothing, every kept favourite has a short id the
// list names and a body and names within their bounds, and no list keeps
// more favourites than it may name.
#include "fuzzsupport.h"

#include "Chat/Engine/favouritelistloader.h"
#include "Data/boundedname.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    FavouriteList list;
    FavouriteListLoader::parse(Fuzz::bytes(data, size), &list);
    if (!list.whole)
        return 0;
    FUZZ_CHECK(list.rows.size() <= FavouriteListLoader::MaxEntries);
    FUZZ_CHECK(list.listed.size() <= FavouriteListLoader::MaxEntries);
    for (const FavouriteRow &row : qAsConst(list.rows)) {
        FUZZ_CHECK(!row.id.isEmpty() && row.id.size() <= FavouriteListLoader::MaxIdChars);
        FUZZ_CHECK(list.listed.contains(row.id.toLower()));
        FUZZ_CHECK(row.content.size() <= FavouriteListLoader::MaxBodyChars);
        for (const QString *name : {&row.senderId, &row.senderName, &row.source})
            FUZZ_CHECK(name->size() <= BoundedName::MaxNameLength);
    }
    return 0;
}
