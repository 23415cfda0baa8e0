#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

// Ends the process, and the simulators it started, when one step of the benchmark overruns
// its bound by far, even while the GUI thread is stuck, so that the run always ends.
class Watchdog
{
public:
    Watchdog();
    ~Watchdog();

    static Watchdog &instance();
    void arm(int seconds, const QString &step);
    void addChild(qint64 pid);
    void removeChild(qint64 pid);

private:
    void watch();

    std::atomic<qint64> deadlineMs {0};
    std::atomic<bool> running {true};
    std::mutex mutex; // for step and children
    std::string step;
    std::set<qint64> children;
    std::thread thread;
};
