// Long work off the window's thread, with a busy dialog once it takes a noticeable time.

#include "long_task.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

bool LongTask::run(QWidget *window, const std::function<void(const std::atomic<bool> &cancel)> &work) const
{
    // The flags the worker and this thread share; the thread is always waited for before they go.
    struct State {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;

    std::unique_ptr<QThread> thread(QThread::create([state, &work, &loop] {
        work(state->cancel);
        state->done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    thread->start();

    // Until the dialog shows, the window takes no input: a key or a click waits for the work's end.
    QTimer::singleShot(delay_ms, &loop, [&loop] { loop.quit(); });
    if (!state->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    bool cancelled = false;
    if (!state->done) {
        QProgressDialog progress(label, can_cancel ? u"Cancel"_s : QString(), 0, 0, window);
        progress.setObjectName(u"longTaskProgress"_s);
        progress.setWindowTitle(title);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
            cancelled = true;
            state->cancel = true;
            progress.setLabelText(u"Cancelling…"_s);
        });
        progress.show();
        while (!state->done)
            loop.exec();
        progress.hide();
    }
    thread->wait();
    // Queued quits of a loop that has ended do nothing; the loop goes with this frame.
    return !cancelled;
}
