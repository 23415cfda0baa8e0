#pragma once

#include <functional>

namespace Wait {

// Runs the event loop until done() holds, checking every few milliseconds; false when
// timeoutMs passed first.
bool until(const std::function<bool()> &done, int timeoutMs);
// Runs the event loop for ms.
void settle(int ms);

} // namespace Wait
