#include "nmos/registrystate.h"

#include <QtTest>

namespace {

QJsonObject senderOf(const QString &id, const QString &label)
{
    return {{"id", id}, {"label", label}};
}

QueryListing senders(const QVector<QJsonObject> &resources, bool complete)
{
    QueryListing listing;
    listing.type = QueryResourceType::Senders;
    listing.resources = resources;
    listing.complete = complete;
    return listing;
}

QStringList labels(const RegistryState &state)
{
    QStringList list;
    for (const QJsonObject &resource : state.resources().senders)
        list.append(resource.value("label").toString());
    list.sort();
    return list;
}

} // namespace

class tst_RegistryState : public QObject
{
    Q_OBJECT

private slots:
    void listings();
    void grains();
};

void tst_RegistryState::listings()
{
    RegistryState state;
    state.apply(senders({senderOf("a", "A"), senderOf("b", "B")}, true));
    // A bad or partial listing only adds and updates.
    state.apply(senders({senderOf("b", "B2"), senderOf("c", "C")}, false));
    QCOMPARE(labels(state), (QStringList {"A", "B2", "C"}));
    // A complete one is the whole list.
    state.apply(senders({senderOf("c", "C")}, true));
    QCOMPARE(labels(state), QStringList {"C"});
    QVERIFY(state.resources().nodes.isEmpty());
}

void tst_RegistryState::grains()
{
    RegistryState state;
    state.apply(senders({senderOf("a", "A"), senderOf("b", "B")}, true));
    state.apply(QueryResourceType::Senders,
                {{ResourceChange::Added, "c", senderOf("c", "C")},
                 {ResourceChange::Modified, "a", senderOf("a", "A renamed")},
                 {ResourceChange::Removed, "b", senderOf("b", "B")},
                 {ResourceChange::Sync, "d", senderOf("d", "D")}});
    QCOMPARE(labels(state), (QStringList {"A renamed", "C", "D"}));
}

QTEST_GUILESS_MAIN(tst_RegistryState)
#include "tst_registrystate.moc"
