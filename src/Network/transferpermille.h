#ifndef TRANSFERPERMILLE_H
#define TRANSFERPERMILLE_H

#include <QtGlobal>

// Moves last to done against total in per mille (capped at 1000) and says
// whether it changed, so a progress bar is told only of real steps. A total
// of 0 reports nothing.
inline bool advancePermille(quint64 done, quint64 total, uint &last)
{
    if (total == 0)
        return false;
    const uint permille = done > total ? 1000u : uint(done * 1000 / total);
    if (permille == last)
        return false;
    last = permille;
    return true;
}

#endif // TRANSFERPERMILLE_H
