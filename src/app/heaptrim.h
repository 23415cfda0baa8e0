#pragma once

#include <QObject>

class QTimer;

// Gives the heap's free pages back to the system once a burst of work has ended. A registry's
// start-up reads hundreds of megabytes of pages and grains on worker threads; what they freed
// stays in the allocator's arenas (glibc keeps one per thread) unless it is trimmed, and the
// window would keep its peak for good.
class HeapTrim : public QObject
{
    Q_OBJECT

public:
    explicit HeapTrim(QObject *parent = nullptr);

    // The trim comes once no request has come for a while: a grain storm puts it off.
    void request();
    // At once, for the end of one large piece of work.
    static void now();

private:
    QTimer *quiet;
};
