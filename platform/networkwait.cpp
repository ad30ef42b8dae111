#include "platform/networkwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How often the windows are drawn again while a call waits.
constexpr int redrawEveryMs = 250;

NetworkWait::Observer &observer()
{
    static NetworkWait::Observer instance;
    return instance;
}

// A statement on a working network answers within a millisecond or so, and
// statements come in runs: each side watches for the other's step that long
// before it sleeps, so that handing a call over costs no thread's wake-up.
constexpr auto watchFor = std::chrono::microseconds(2000);

// Whether the flag is set within the time, watched without sleeping.
bool watched(const std::atomic<bool> &flag, std::chrono::microseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    do {
        if (flag.load(std::memory_order_acquire))
            return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return flag.load(std::memory_order_acquire);
}

// The one thread the calls run on, one at a time; it ends with the program.
class Runner
{
public:
    ~Runner()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void start(const std::function<bool()> &call, bool &result)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!thread.joinable())
                thread = std::thread(&Runner::loop, this);
            job = &call;
            answer = &result;
            done.store(false, std::memory_order_relaxed);
            pending.store(true, std::memory_order_release);
        }
        changed.notify_all();
    }

    // Whether the call has returned within the time.
    bool finished(int milliseconds)
    {
        if (watched(done, std::min<std::chrono::microseconds>(watchFor, std::chrono::milliseconds(milliseconds))))
            return true;
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [this] { return done.load(std::memory_order_acquire); });
    }

private:
    void loop()
    {
        for (;;) {
            watched(pending, watchFor);
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return pending.load(std::memory_order_acquire) || stopping; });
            if (!pending.load(std::memory_order_acquire))
                return;
            pending.store(false, std::memory_order_relaxed);
            const std::function<bool()> *call = job;
            bool *result = answer;
            lock.unlock();
            *result = (*call)();
            lock.lock();
            done.store(true, std::memory_order_release);
            lock.unlock();
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    const std::function<bool()> *job = nullptr;
    bool *answer = nullptr;
    std::atomic<bool> pending{false};
    std::atomic<bool> done{true};
    bool stopping = false;
};

Runner &runner()
{
    static Runner instance;
    return instance;
}

// The window the user works in: the modal one, the active one, or (with no
// window active, as where no window manager gives focus) the largest shown.
QWidget *noticedWindow()
{
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (window && window->isVisible())
        return window;
    window = nullptr;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *candidate : windows) {
        const QSize size = candidate->size();
        if (candidate->isVisible()
            && (!window || size.width() * size.height() > window->width() * window->height()))
            window = candidate;
    }
    return window;
}

// What the calls of one step of the user have waited so far: a wait that goes
// on over several calls (a lost COMMIT asked about round after round, each
// after a pause) is one wait to the user, counted on from call to call until
// the event loop runs again. Touched on the GUI thread only.
struct StepWait
{
    bool open = false;
    qint64 milliseconds = 0;
};

StepWait &stepWait()
{
    static StepWait instance;
    return instance;
}

// The milliseconds the step's earlier calls waited; the step's first call begins it.
qint64 waitedInStep()
{
    StepWait &step = stepWait();
    if (!step.open) {
        step = StepWait{true, 0};
        // Runs once the step is over: the windows take events again.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { stepWait() = StepWait(); }, Qt::QueuedConnection);
    }
    return step.milliseconds;
}

// The notice on the window the user works in, and the busy pointer. No event
// runs while it shows: it and the windows are painted directly.
class Notice
{
public:
    // The seconds shown count on from what the step waited before.
    explicit Notice(qint64 waitedBefore)
        : before(waitedBefore)
    {
        waited.start();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QWidget *window = noticedWindow();
        if (!window)
            return;
        // Drawn as a tooltip is, over the window's lower edge.
        label = new QLabel(window);
        label->setObjectName(QStringLiteral("networkWaitNotice"));
        label->setFrameShape(QFrame::Box);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::ToolTipBase);
        label->setForegroundRole(QPalette::ToolTipText);
        label->setMargin(8);
        label->setAlignment(Qt::AlignCenter);
    }

    ~Notice()
    {
        delete label;
        QGuiApplication::restoreOverrideCursor();
        if (observer())
            observer()(QString());
    }

    Notice(const Notice &) = delete;
    Notice &operator=(const Notice &) = delete;

    void redraw()
    {
        const QString text = QStringLiteral("Ожидание ответа сервера БД: %1 с").arg((before + waited.elapsed()) / 1000);
        if (label && label->text() != text) {
            label->setText(text);
            label->adjustSize();
            const QWidget *window = label->parentWidget();
            label->move((window->width() - label->width()) / 2, window->height() - label->height() - 2);
            label->show();
            label->raise();
        }
        // A window's repaint skips the children it takes for unchanged (the
        // tabs of the main window among them), which a window above may have
        // covered meanwhile: each is marked for painting first.
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (!window->isVisible())
                continue;
            const QList<QWidget *> children = window->findChildren<QWidget *>();
            for (QWidget *child : children)
                child->update();
            window->repaint();
        }
        if (observer())
            observer()(text);
    }

private:
    const qint64 before;
    QElapsedTimer waited;
    QPointer<QLabel> label;
};

bool waiting = false;

} // namespace

bool NetworkWait::run(const std::function<bool()> &call)
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!qobject_cast<const QApplication *>(application) || QThread::currentThread() != application->thread())
        return call();
    // A call made while another waits (from a window painted meanwhile) goes
    // after it, never beside it on the same connection.
    if (waiting) {
        while (!runner().finished(redrawEveryMs)) {
        }
        return call();
    }
    waiting = true;
    const qint64 before = waitedInStep();
    QElapsedTimer took;
    took.start();
    bool result = false;
    runner().start(call, result);
    if (!runner().finished(noticeAfterMs)) {
        Notice notice(before);
        do
            notice.redraw();
        while (!runner().finished(redrawEveryMs));
    }
    stepWait().milliseconds = before + took.elapsed();
    waiting = false;
    return result;
}

void NetworkWait::setObserver(Observer newObserver)
{
    observer() = std::move(newObserver);
}
