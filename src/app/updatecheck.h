#pragma once

#include "app/updatecheckenvironment.h"

#include <QString>

#include <optional>

class QSettings;

// The weekly update check: at most once every seven days the update library is asked
// whether a newer version exists. The day of the last check is "LastUpdateTime" in the
// store; the first run only starts the clock, and a check counts for the week before the
// library answers.
class UpdateCheck
{
public:
    struct Offer
    {
        QString version;
        QString downloadUrl; // as the library gave it; empty when it gave none
    };

    explicit UpdateCheck(QSettings &store,
                         const UpdateCheckEnvironment &environment
                         = UpdateCheckEnvironment::current());

    // The offer when a check is due and the library has a newer version.
    std::optional<Offer> run();
    // Hands the offer's address to the desktop, only when it is a web page: it comes from
    // outside, and a local file or a program's own scheme must not be opened.
    void download(const Offer &offer) const;

private:
    QSettings &store;
    const UpdateCheckEnvironment &environment;
};
