#include "discovery/searchdomains.h"

#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QList>

namespace {

// resolv.conf(5) allows at most six domains in the search list.
constexpr int maxDomains = 6;
constexpr qint64 maxResolvConfBytes = 64 * 1024;

QStringList usable(const QStringList &domains)
{
    QStringList kept;
    for (QString domain : domains) {
        while (domain.endsWith(QLatin1Char('.')))
            domain.chop(1);
        if (domain.isEmpty() || domain.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0
            || kept.contains(domain, Qt::CaseInsensitive))
            continue;
        kept.append(domain);
        if (kept.size() == maxDomains)
            break;
    }
    return kept;
}

} // namespace

QStringList searchDomainsOfResolvConf(const QByteArray &text)
{
    QStringList domains;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2 || (words.first() != "search" && words.first() != "domain"))
            continue;
        domains.clear();
        for (int i = 1; i < words.size(); ++i) {
            if (words.at(i).startsWith('#') || words.at(i).startsWith(';'))
                break;
            domains.append(QString::fromUtf8(words.at(i)));
        }
    }
    return usable(domains);
}

QStringList systemSearchDomains()
{
#ifdef Q_OS_WIN
    // The primary DNS suffix, or the one DHCP gave, as the system's resolver reports it.
    return usable({QHostInfo::localDomainName()});
#else
    const QString path = QStringLiteral("/etc/resolv.conf");
    QFile file(path);
    // Only a regular file is read: a FIFO here must not hold up the window.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    return searchDomainsOfResolvConf(file.read(maxResolvConfBytes));
#endif
}
