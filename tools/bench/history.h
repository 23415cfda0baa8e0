#pragma once

#include "goals.h"

#include <QString>

// One run of the benchmark as a line of its history file.
struct HistoryEntry
{
    QString commit; // as git describes it, "-dirty" for changes not committed
    QString run; // what was run: "full", "quick", the parts of --only
    int cores = 0;
};

// Appends the run's line to the history file, a Markdown table begun with its header when
// the file is new: the time, the commit, the cores, what was run, the goals met and every
// figure. False, with the reason, when the file cannot be written.
bool appendHistory(const QString &path, const HistoryEntry &entry, const Goals &goals,
                   QString *error);

// The cores this process may run on (taskset's choice), not the machine's.
int usableCores();
