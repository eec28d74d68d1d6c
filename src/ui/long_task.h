#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

/**
 * Runs a piece of work on a worker thread while the window keeps painting. Once the work has taken
 * longer than `delay_ms` (at once for 0), a window-modal busy dialog (object name "longTaskProgress")
 * shows `label` until it ends. Until then user input waits, so nothing the user does runs in between.
 */
struct LongTask {
    QString title;
    QString label;
    /** Whether the dialog offers "Cancel", which sets the flag handed to the work and waits for it to stop.
     */
    bool can_cancel = false;
    int delay_ms = 500;

    /**
     * Runs `work` (which must look at the flag now and then when it can be cancelled) and returns once it
     * has ended; false when the user cancelled it. The work must not touch widgets. What the work throws
     * is caught on its thread and thrown again here, once the worker has ended.
     */
    bool run(QWidget *window, const std::function<void(const std::atomic<bool> &cancel)> &work) const;

    /** Called on the worker's thread before each work starts (tests hold or fail the work with it). */
    static std::function<void()> worker_started_hook;
};

/** What a user is told of `failure`: "not enough memory", or the error's own text. */
QString failure_reason(std::exception_ptr failure);

/**
 * The busy dialog of LongTask for work that must run on the window's thread (it changes what the grid
 * shows), shown from construction to destruction when `show` is set, so that it stands before the work
 * starts. The window neither paints nor takes input meanwhile; the dialog offers no Cancel.
 */
class BusyNotice {
public:
    BusyNotice(QWidget *window, const QString &title, const QString &label, bool show);
    ~BusyNotice();
    BusyNotice(const BusyNotice &) = delete;
    BusyNotice &operator=(const BusyNotice &) = delete;

private:
    std::unique_ptr<QProgressDialog> dialog_;
};
