#ifndef BENCHREPORT_H
#define BENCHREPORT_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <malloc.h>

#include <cerrno>
#include <cstdio>

// Told failures; a benchmark's main returns non-zero when any was told.
inline int benchFailures = 0;

// One line a case, "name: value unit", as scripts/bench reads it.
inline void report(const char *name, double value, const char *unit)
{
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

inline void report(const QString &name, double value, const char *unit)
{
    report(qPrintable(name), value, unit);
}

// On stderr under the program's name, apart from the lines scripts/bench reads.
inline void fail(const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(what));
    ++benchFailures;
}

// Resident memory after giving freed heap back, in MiB: what is still held,
// not what the allocator keeps for later.
inline double trimmedResidentMiB()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / (1024.0 * 1024.0);
}

#endif // BENCHREPORT_H
