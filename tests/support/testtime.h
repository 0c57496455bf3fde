#pragma once

#include <QtGlobal>

// Deadlines of waits for an event. A sanitized or busy run is slower by a
// factor its runner sets in VEL_TEST_TIME_FACTOR; a deadline bounds a wait,
// never judges speed (benchmarks do that).
inline int scaledMsecs(int msecs)
{
    static const int factor = qMax(1, qEnvironmentVariableIntValue("VEL_TEST_TIME_FACTOR"));
    return msecs * factor;
}
