/*
 * Runs passes of asynchronous DNS look-ups and reports each pass as a whole. browse() asks for the
 * pointers of each domain, onFinished() files every answer under its instance and asks the
 * follow-up questions, and endPassIfDone() reports once no look-up is pending. The table of
 * pending look-ups alone decides whether a pass is over, so a follow-up has to be entered there
 * before that check.
 */
#include "discovery/unicastdnsbrowser.h"

#include "discovery/searchdomains.h"

#include <QDnsLookup>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRegistry)

namespace {

// A domain lists a few registries; more than this in one pass is not a plant's DNS.
constexpr int maxInstances = 32;
constexpr int maxAddresses = 8;

// RFC 6763 section 6.3: "key=value", or a key alone for a boolean attribute; keys are
// case-insensitive, and only the first of a repeated key counts.
void readTxt(const QList<QByteArray> &strings, QMap<QString, QString> *txt)
{
    for (const QByteArray &entry : strings) {
        // Splits at the first "=" only: "a=b=c" gives key "a" and value "b=c", a lone "a" gives an
        // empty value, and "=c" has no key and is skipped.
        const int equals = entry.indexOf('=');
        const QString key = QString::fromUtf8(equals < 0 ? entry : entry.left(equals)).toLower();
        if (key.isEmpty() || txt->contains(key))
            continue;
        txt->insert(key, equals < 0 ? QString() : QString::fromUtf8(entry.mid(equals + 1)));
    }
}

} // namespace

UnicastDnsBrowser::Setup UnicastDnsBrowser::systemSetup()
{
    return {systemSearchDomains(), QHostAddress()};
}

UnicastDnsBrowser::UnicastDnsBrowser(const QByteArray &type, const Setup &setup, QObject *parent)
    : QObject(parent), type(type), setup(setup)
{
    qRegisterMetaType<QList<QueryApiAnnouncement>>();
}

UnicastDnsBrowser::~UnicastDnsBrowser()
{
    // The look-ups are also children of this object; one deleted here leaves its parent, so it is
    // not deleted twice.
    qDeleteAll(lookups.keys());
}

void UnicastDnsBrowser::browse()
{
    // Without domains no pass starts and passEnded() is not emitted; a caller that waits for it
    // should ask hasDomains() first.
    if (isBrowsing() || setup.domains.isEmpty())
        return;
    instances.clear();
    answered = true;
    for (const QString &domain : qAsConst(setup.domains))
        ask(QDnsLookup::PTR, QString::fromLatin1(type) + QLatin1Char('.') + domain, QString());
}

void UnicastDnsBrowser::ask(int lookupType, const QString &name, const QString &instance)
{
    auto *lookup = new QDnsLookup(QDnsLookup::Type(lookupType), name, setup.nameserver, this);
    // Entered before it starts, so the pass counts as running from here on.
    lookups.insert(lookup, instance);
    connect(lookup, &QDnsLookup::finished, this,
            [this, lookup, instance] { onFinished(lookup, instance); });
    lookup->lookup();
}

void UnicastDnsBrowser::onFinished(QDnsLookup *lookup, const QString &instance)
{
    // Taken out first, so that the check at the end counts only the others; deletion is deferred
    // because this runs inside the look-up's own signal.
    lookups.remove(lookup);
    lookup->deleteLater();
    const QDnsLookup::Error error = lookup->error();
    // Qt reports no answer and an answer without records of the type (NODATA) alike, as an
    // invalid reply: only "no such name" is taken as the domain's word.
    if (error != QDnsLookup::NoError && error != QDnsLookup::NotFoundError) {
        qCInfo(lcRegistry).noquote()
            << "DNS look-up of" << lookup->name() << "failed:" << lookup->errorString();
        // Only a failed pointer look-up casts doubt on the whole pass. A failed one for an
        // instance costs that instance's data alone.
        if (instance.isEmpty())
            answered = false;
    }
    if (instance.isEmpty()) {
        for (const QDnsDomainNameRecord &record : lookup->pointerRecords()) {
            const QString name = record.value();
            // An instance listed by several domains is asked about once.
            if (instances.contains(name) || instances.size() >= maxInstances)
                continue;
            instances.insert(name, {});
            ask(QDnsLookup::SRV, name, name);
            ask(QDnsLookup::TXT, name, name);
        }
    } else if (lookup->type() == QDnsLookup::SRV) {
        // QDnsLookup sorts these by priority and weight, so the first is the one to use.
        const QList<QDnsServiceRecord> services = lookup->serviceRecords();
        // The reference stays valid across ask(), which changes the table of look-ups but not the
        // instances.
        Instance &found = instances[instance];
        // RFC 2782: the lowest priority first; a target of "." says there is no service.
        if (!services.isEmpty() && services.first().target() != QLatin1String(".")
            && !services.first().target().isEmpty()) {
            found.hasService = true;
            found.target = services.first().target();
            found.port = services.first().port();
            ask(QDnsLookup::A, found.target, instance);
            ask(QDnsLookup::AAAA, found.target, instance);
        }
    } else if (lookup->type() == QDnsLookup::TXT) {
        for (const QDnsTextRecord &record : lookup->textRecords())
            readTxt(record.values(), &instances[instance].txt);
    } else {
        // Both the A and the AAAA answers arrive here. The counter is the number of IPv4 addresses
        // at the front and so the next insert position: with one IPv6 address held, two IPv4 ones
        // go in at 0 and 1 and push it to the end.
        Instance &found = instances[instance];
        for (const QDnsHostAddressRecord &record : lookup->hostAddressRecords()) {
            const QString address = record.value().toString();
            if (found.addresses.size() >= maxAddresses || found.addresses.contains(address))
                continue;
            // IPv4 first, whichever look-up answered first.
            if (record.value().protocol() == QAbstractSocket::IPv4Protocol)
                found.addresses.insert(found.ipv4++, address);
            else
                found.addresses.append(address);
        }
    }
    endPassIfDone();
}

void UnicastDnsBrowser::endPassIfDone()
{
    if (isBrowsing())
        return;
    QList<QueryApiAnnouncement> found;
    for (auto it = instances.cbegin(); it != instances.cend(); ++it) {
        // An instance whose SRV look-up failed or named no target is left out, whatever its TXT
        // record said.
        if (!it->hasService)
            continue;
        QString target = it->target;
        if (target.endsWith(QLatin1Char('.')))
            target.chop(1);
        found.append({it.key(), it->addresses.isEmpty() ? QStringList {target} : it->addresses,
                      it->port, it->txt, RegistrySource::UnicastDns});
    }
    instances.clear();
    // isBrowsing() is already false here, so a slot may start the next pass directly.
    emit passEnded(found, answered);
}
