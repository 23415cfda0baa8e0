#include "app/heaptrim.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int quietMs = 1000;

void trim()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

HeapTrim::HeapTrim(QObject *parent) : QObject(parent), quiet(new QTimer(this))
{
    quiet->setSingleShot(true);
    quiet->setInterval(quietMs);
    connect(quiet, &QTimer::timeout, this, &trim);
}

void HeapTrim::now()
{
    trim();
}

void HeapTrim::request()
{
    quiet->start();
}
