#ifndef BENCHOUTPUT_H
#define BENCHOUTPUT_H

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <map>
#include <string>

// Resident memory of a process ("self" for this one) in MiB, 0 when it
// cannot be read.
inline double residentMiB(const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Prints one line per case, "name: value unit", and keeps the per-iteration
// times so a benchmark can relate two cases. With repetitions only the
// median counts, under the case's own name.
class LineReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context &) override { return true; }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const double ns = run.GetAdjustedRealTime();
            const std::string name = run.run_name.str();
            m_nanoseconds[name] = ns;
            std::printf("%s: %.1f ns\n", name.c_str(), ns);
        }
        std::fflush(stdout);
    }

    double nanoseconds(const std::string &name) const
    {
        const auto it = m_nanoseconds.find(name);
        return it == m_nanoseconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_nanoseconds;
};

#endif // BENCHOUTPUT_H
