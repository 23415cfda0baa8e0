#pragma once

#include <QByteArray>
#include <QStringList>

// The DNS search domains a unicast DNS-SD browse looks in: on Windows the domain the system's
// resolver reports (the primary DNS suffix, or the one DHCP gave) as Qt's
// QHostInfo::localDomainName() reads it, elsewhere those /etc/resolv.conf names. "local" is
// multicast DNS's and never among them.
QStringList systemSearchDomains();

// The search list of a resolv.conf text (resolv.conf(5)): the last "search" or "domain"
// line wins.
QStringList searchDomainsOfResolvConf(const QByteArray &text);
