/*
 * A background thread compares a deadline with the steady clock every 200 ms; once it has passed,
 * the thread kills the registered children and ends the process with code 3. Each arm() replaces
 * the deadline of the step before. The mutex guards the step name and the children, while the
 * deadline is atomic.
 */
#include "watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <signal.h>

namespace {

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The thread is the last member declared, so the fields watch() reads are initialised before it
// starts.
Watchdog::Watchdog() : thread([this] { watch(); }) { }

Watchdog &Watchdog::instance()
{
    static Watchdog watchdog;
    return watchdog;
}

void Watchdog::addChild(qint64 pid)
{
    std::lock_guard<std::mutex> lock(mutex);
    children.insert(pid);
}

void Watchdog::removeChild(qint64 pid)
{
    std::lock_guard<std::mutex> lock(mutex);
    children.erase(pid);
}

Watchdog::~Watchdog()
{
    running = false;
    thread.join();
}

void Watchdog::arm(int seconds, const QString &what)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        step = what.toStdString();
    }
    deadlineMs = steadyMs() + seconds * 1000LL;
}

void Watchdog::watch()
{
    while (running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const qint64 deadline = deadlineMs;
        // 0 means that no step has been armed yet.
        if (deadline == 0 || steadyMs() < deadline)
            continue;
        std::lock_guard<std::mutex> lock(mutex);
        for (const qint64 pid : children)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        std::fprintf(stderr, "patchdeck-bench: \"%s\" did not end in time; giving up\n",
                     step.c_str());
        // _Exit() need not flush stdio buffers, so results already printed are written out first.
        std::fflush(stdout);
        std::_Exit(3);
    }
}
