#pragma once

#include "discovery/registrychooser.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QDnsLookup;

// Browses one DNS-SD service type in unicast DNS (RFC 6763 section 4): the type's PTR records
// in each search domain, each instance's SRV and TXT records, then the SRV target's A and
// AAAA records, all with Qt's QDnsLookup. A pass ends once every look-up has answered or
// failed, with what it found; a target without addresses is given by its name.
class UnicastDnsBrowser : public QObject
{
    Q_OBJECT

public:
    struct Setup
    {
        QStringList domains;
        // The DNS server asked (port 53); null: the system's.
        QHostAddress nameserver;
    };
    // The system's search domains and DNS servers.
    static Setup systemSetup();

    // type: "_nmos-query._tcp".
    UnicastDnsBrowser(const QByteArray &type, const Setup &setup, QObject *parent = nullptr);
    ~UnicastDnsBrowser() override;

    bool hasDomains() const { return !setup.domains.isEmpty(); }
    bool isBrowsing() const { return !lookups.isEmpty(); }
    // Starts a pass unless one is running.
    void browse();

signals:
    // answered: every domain gave an answer, "no such name" included; otherwise what a
    // domain held before may still be there.
    void passEnded(const QList<QueryApiAnnouncement> &found, bool answered);

private:
    struct Instance
    {
        QString target;
        quint16 port = 0;
        bool hasService = false;
        QStringList addresses; // the IPv4 ones first
        int ipv4 = 0;
        QMap<QString, QString> txt;
    };

    void ask(int type, const QString &name, const QString &instance);
    void onFinished(QDnsLookup *lookup, const QString &instance);
    void endPassIfDone();

    QByteArray type;
    Setup setup;
    // The look-ups of this pass, each with the instance it is for (empty for a domain's PTR).
    QHash<QDnsLookup *, QString> lookups;
    QHash<QString, Instance> instances;
    bool answered = true;
};
