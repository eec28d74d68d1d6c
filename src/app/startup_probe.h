#pragma once

#include <QObject>

/**
 * What the start-up benchmark measures of the editor as its own process: once a grid holding a table has
 * been painted for the first time, prints on stderr "first grid paint: <ms> ms, peak <MiB> MiB", the
 * time since `started_ns` (CLOCK_MONOTONIC, when the process was started) and the process's peak
 * resident memory, and ends the process at once. Installed on the application only when the environment
 * gives MORVANE_STARTUP_PROBE_NS.
 */
class StartupProbe : public QObject {
public:
    explicit StartupProbe(qint64 started_ns, QObject *parent = nullptr)
        : QObject(parent), started_ns_(started_ns)
    {
    }

    /** A probe for the time in MORVANE_STARTUP_PROBE_NS, installed on the application; none without it. */
    static void install_from_environment();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 started_ns_;
    bool reported_ = false;
};
