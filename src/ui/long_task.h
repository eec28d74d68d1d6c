#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>

class QWidget;

/**
 * The busy dialog over long work: a window-modal dialog (object name "longTaskProgress") titled `title`
 * shows `label` while the work runs. Work that only reads runs on a worker thread while the window
 * keeps painting (run); work that changes what the grid shows holds the window's thread (run_here).
 */
struct LongTask {
    QString title;
    QString label;
    /** Whether the dialog offers "Cancel", which sets the flag handed to the work and waits for it to stop.
     */
    bool can_cancel = false;
    int delay_ms = 500;
    /**
     * When set, how much of the work is done, in thousandths, which the worker raises as it goes: the
     * dialog then shows a bar that follows it.
     */
    const std::atomic<int> *done_permille = nullptr;

    /**
     * Runs `work` on a worker thread (it must look at the flag now and then when it can be cancelled)
     * and returns once it has ended; false when the user cancelled it. The dialog shows once the work has
     * taken longer than `delay_ms` (at once for 0); until then user input waits, so nothing the user does
     * runs in between. The work must not touch widgets. What it throws is caught on its thread and thrown
     * again here, once the worker has ended.
     */
    bool run(QWidget *window, const std::function<void(const std::atomic<bool> &cancel)> &work) const;

    /**
     * Runs `work` on the window's thread, which it holds until the work ends: the window neither paints
     * nor takes input meanwhile. When `expect_long`, the dialog (without Cancel) shows before the work
     * starts and stays until it ends, thrown or not. What the work throws passes on.
     */
    void run_here(QWidget *window, bool expect_long, const std::function<void()> &work) const;

    /** Called on the worker's thread before each work starts (tests hold or fail the work with it). */
    static std::function<void()> worker_started_hook;
};

/** What a user is told of `failure`: "not enough memory", or the error's own text. */
QString failure_reason(std::exception_ptr failure);
