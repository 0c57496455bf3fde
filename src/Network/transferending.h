#ifndef TRANSFERENDING_H
#define TRANSFERENDING_H

#include <QString>

// How a transfer ended, for the thread that reports it: the shared upload and
// download conversations map their outcomes to it, with the failure texts
// each thread words its own way.
struct TransferEnding
{
    enum Kind { Succeeded, Cancelled, Failed };

    Kind kind = Failed;
    QString text; // why it failed
};

#endif // TRANSFERENDING_H
