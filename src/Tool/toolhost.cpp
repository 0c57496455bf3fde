/*
 * Keeps one pointer to the host attached last; a detach by another host leaves it alone.
 */
#include "toolhost.h"

namespace {

ToolHost *s_attached = nullptr;

} // namespace

void ToolHost::attach(ToolHost *host)
{
    s_attached = host;
}

void ToolHost::detach(ToolHost *host)
{
    if (s_attached == host)
        s_attached = nullptr;
}

ToolHost *ToolHost::attached()
{
    return s_attached;
}
