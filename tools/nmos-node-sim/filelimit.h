#pragma once

#include <QString>

namespace FileLimit {

// Raises the soft limit on open descriptors to the hard one when fewer than \a needed are
// allowed. False with the reason when even the hard limit is too low.
bool ensure(int needed, QString *errorText);

} // namespace FileLimit
