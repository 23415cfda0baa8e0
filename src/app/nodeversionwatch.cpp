/*
 * Keeps the last seen pair of version texts per service and emits nodeChanged() for each address
 * of a service when either text differs. An announcement creates the entry, so it has to come
 * before the resolved address for that address to be kept.
 */
#include "app/nodeversionwatch.h"

#include "nmos/nmosapi.h"

#include <QUrl>

NodeVersionWatch::NodeVersionWatch(QObject *parent) : QObject(parent) { }

void NodeVersionWatch::serviceAnnounced(const QString &serviceName,
                                        const QMap<QString, QString> &txt)
{
    const QString senders = txt.value(QStringLiteral("ver_snd"));
    const QString receivers = txt.value(QStringLiteral("ver_rcv"));
    const auto found = services.find(serviceName);
    if (found == services.end()) {
        // The first sighting only sets the values to compare with; nothing is signalled.
        services.insert(serviceName, {senders, receivers, {}});
        return;
    }
    if (found->senders == senders && found->receivers == receivers)
        return;
    found->senders = senders;
    found->receivers = receivers;
    for (const QString &address : qAsConst(found->addresses))
        emit nodeChanged(address);
}

void NodeVersionWatch::serviceResolved(const QString &serviceName, const QUrl &url)
{
    // The address as the device lists spell a discovered node's.
    const auto found = services.find(serviceName);
    if (found != services.end())
        found->addresses.insert(NmosApi::addressOf(url));
}

void NodeVersionWatch::serviceRemoved(const QString &serviceName)
{
    services.remove(serviceName);
}
