// The editor's own report of its first painted grid, for timing start-up from outside.

#include "startup_probe.h"

#include "custom_widgets/clean_table_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Comparable with a start time that another process took from the same clock.
qint64 monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/** The process's peak resident memory (VmHWM), in MiB; 0 when it cannot be read. */
double peak_resident_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmHWM: 204800 kB" loses its label, is cut at the first space and gives
        // 204800 / 1024 = 200 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

// Needs the application object to exist already. An unset or non-numeric variable leaves valid
// false, and nothing is installed.
void StartupProbe::install_from_environment()
{
    bool valid = false;
    const qint64 started = qEnvironmentVariable("MORVANE_STARTUP_PROBE_NS").toLongLong(&valid);
    if (valid)
        QCoreApplication::instance()->installEventFilter(
            new StartupProbe(started, QCoreApplication::instance()));
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (reported_ || event->type() != QEvent::Paint)
        return false;
    auto *viewport = qobject_cast<QWidget *>(watched);
    // A scroll area paints on its viewport, so the grid is the parent of the widget that gets the
    // event.
    auto *grid = viewport ? qobject_cast<CleanTableView *>(viewport->parentWidget()) : nullptr;
    if (!grid || grid->viewport() != viewport || !grid->model() || grid->model()->rowCount() == 0)
        return false;
    // Set before the timer fires, so a second paint cannot queue another report.
    reported_ = true;
    // Reported once this paint is done.
    QTimer::singleShot(0, this, [this] {
        const double ms = double(monotonic_ns() - started_ns_) / 1e6;
        std::fprintf(stderr, "first grid paint: %.1f ms, peak %.1f MiB\n", ms, peak_resident_mib());
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers and need not flush stdio, hence the fflush
        // before it.
        std::_Exit(0);
    });
    return false;
}
