/*
 * Maps command-line names to fault modes and back through one shared table, so that lookup and
 * listing agree.
 */
#include "faultmode.h"

#include <QPair>

#include <array>

namespace {
// FaultMode::None has no entry, so no name selects it. The comparison with these names is
// case-sensitive.
const std::array<QPair<const char *, FaultMode>, 5> names = {{
    {"404", FaultMode::NotFound},
    {"500", FaultMode::ServerError},
    {"never", FaultMode::NeverAnswer},
    {"trickle", FaultMode::Trickle},
    {"not-json", FaultMode::NotJson},
}};
} // namespace

std::optional<FaultMode> faultModeFromName(const QString &name)
{
    for (const auto &entry : names) {
        if (name == QLatin1String(entry.first))
            return entry.second;
    }
    return std::nullopt;
}

QStringList faultModeNames()
{
    QStringList list;
    for (const auto &entry : names)
        list.append(QLatin1String(entry.first));
    return list;
}
