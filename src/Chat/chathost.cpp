/*
 * Holds the installed host without owning it; null until install().
 */
#include "chathost.h"

namespace {

ChatHost *g_host = nullptr;

} // namespace

void ChatHost::install(ChatHost *host)
{
    g_host = host;
}

ChatHost *ChatHost::installed()
{
    return g_host;
}
