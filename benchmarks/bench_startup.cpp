// The whole editor started as its own process with a table on its command line, on the offscreen
// platform: the time from starting the process to the first paint of the grid, and the process's peak
// memory, as the editor itself reports them (MORVANE_STARTUP_PROBE_NS).

#include "bench_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

qint64 monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void BM_StartToPaintedGrid(benchmark::State &state)
{
    const TableFile table(int(state.range(0)), int(state.range(1)));
    const QRegularExpression report(QStringLiteral(R"(first grid paint: ([\d.]+) ms, peak ([\d.]+) MiB)"));
    for (auto _ : state) {
        QProcess editor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("MORVANE_STARTUP_PROBE_NS"), QString::number(monotonic_ns()));
        editor.setProcessEnvironment(environment);
        editor.start(QStringLiteral(MORVANE_EDITOR_PATH), {table.path()});
        if (!editor.waitForFinished(60'000)) {
            editor.kill();
            editor.waitForFinished();
            state.SkipWithError("the editor did not paint its grid within a minute");
            break;
        }
        const QRegularExpressionMatch match = report.match(QString::fromUtf8(editor.readAllStandardError()));
        if (!match.hasMatch()) {
            state.SkipWithError("the editor did not report its first grid paint");
            break;
        }
        state.SetIterationTime(match.captured(1).toDouble() / 1000.0);
        state.counters["process_peak_MiB"] = match.captured(2).toDouble();
    }
}

} // namespace

// 1 x 10 is the start with the least table: the others are measured against it. Each start is one
// repetition; the median of five is the figure.
BENCHMARK(BM_StartToPaintedGrid)
    ->Args({1, 10})
    ->Args({1000, 300})
    ->Args({20000, 60})
    ->Args({200000, 50})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
