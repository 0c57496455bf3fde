/*
 * Builds the connection's arrival table at compile time and looks packets up in it.
 */
#include "commandroutes.h"

namespace CommandRoutes {

namespace {

// The handler columns are dropped unexpanded, so their macros need no definition here.
#define ROUTE(command, first, arrival, handler, then) {Command::command, first, Arrival::arrival},
constexpr Route Routes[] = {VEL_COMMAND_ROUTES(ROUTE)};
#undef ROUTE

constexpr bool inOrder()
{
    for (std::size_t i = 1; i < std::size(Routes); ++i) {
        const quint16 before = commandNumber(Routes[i - 1].command);
        const quint16 after = commandNumber(Routes[i].command);
        // find() searches by halves and takes the first match, so a general row placed first would
        // hide the conditional one.
        if (before > after || (before == after && !Routes[i - 1].firstParameter))
            return false;
    }
    return true;
}
static_assert(inOrder(), "routes must be sorted by command, conditional rows first");

constexpr Route Unrouted = {Command(0), nullptr, Arrival::Ignore};

} // namespace

const Route &route(const Packet &packet)
{
    const Route *row = find(Routes, packet);
    return row ? *row : Unrouted;
}

} // namespace CommandRoutes
