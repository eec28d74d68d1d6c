// Long work off the window's thread, with a busy dialog once it takes a noticeable time, and the same
// dialog over long work that has to stay on it.

#include "long_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QProgressDialog> busy_dialog(QWidget *window, const QString &title, const QString &label,
                                             bool can_cancel)
{
    auto progress =
        std::make_unique<QProgressDialog>(label, can_cancel ? u"Cancel"_s : QString(), 0, 0, window);
    progress->setObjectName(u"longTaskProgress"_s);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    return progress;
}

} // namespace

std::function<void()> LongTask::worker_started_hook;

QString failure_reason(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::bad_alloc &) {
        return u"not enough memory"_s;
    } catch (const std::exception &error) {
        const QString what = QString::fromLocal8Bit(error.what());
        return what.isEmpty() ? u"an unexpected error"_s : what;
    } catch (...) {
        return u"an unexpected error"_s;
    }
}

bool LongTask::run(QWidget *window, const std::function<void(const std::atomic<bool> &cancel)> &work) const
{
    // The flags the worker and this thread share; the thread is always waited for before they go.
    struct State {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        /** What the work threw, handed to the caller's thread once the worker has ended. */
        std::exception_ptr failure;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;

    std::unique_ptr<QThread> thread(QThread::create([state, &work, &loop] {
        // Nothing thrown may leave the worker: it would end the program with every unsaved table.
        try {
            if (worker_started_hook)
                worker_started_hook();
            work(state->cancel);
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    thread->start();

    // Until the dialog shows, the window takes no input: a key or a click waits for the work's end.
    if (delay_ms > 0) {
        QTimer::singleShot(delay_ms, &loop, [&loop] { loop.quit(); });
        if (!state->done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    bool cancelled = false;
    // Without a delay the dialog shows however soon the work ends.
    if (delay_ms <= 0 || !state->done) {
        const std::unique_ptr<QProgressDialog> progress = busy_dialog(window, title, label, can_cancel);
        QObject::connect(progress.get(), &QProgressDialog::canceled, &loop, [&] {
            cancelled = true;
            state->cancel = true;
            progress->setLabelText(u"Cancelling…"_s);
        });
        QTimer follow_progress;
        if (done_permille) {
            progress->setRange(0, 1000);
            QObject::connect(&follow_progress, &QTimer::timeout, progress.get(), [&] {
                if (!cancelled)
                    progress->setValue(std::clamp(done_permille->load(), 0, 999));
            });
            follow_progress.start(100);
        }
        progress->show();
        while (!state->done)
            loop.exec();
        follow_progress.stop();
        progress->hide();
    }
    thread->wait();
    // Queued quits of a loop that has ended do nothing; the loop goes with this frame.
    if (state->failure)
        std::rethrow_exception(state->failure);
    return !cancelled;
}

void LongTask::run_here(QWidget *window, bool expect_long, const std::function<void()> &work) const
{
    std::unique_ptr<QProgressDialog> progress;
    if (expect_long) {
        progress = busy_dialog(window, title, label, false);
        progress->show();
        // Painted now: the work that follows holds the thread until it ends. Input waits for it, as the
        // dialog is modal from then on anyway.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const auto hide = qScopeGuard([&progress] {
        if (progress)
            progress->hide();
    });
    work();
}
