/*
 * Checks the texts of the sender table and that its receiver count follows the plant. Each test
 * fills a PlantStore from a fixture and builds the model on it; deltas applied to the store
 * afterwards must show in the same model without a rebuild. The count depends on the receivers'
 * subscriptions, so the deltas change receivers only.
 */
#include "app/sendertablemodel.h"

#include "app/plantstore.h"
#include "support/plantfixture.h"

#include <QtTest>

class tst_SenderTableModel : public QObject
{
    Q_OBJECT

private slots:
    void rowTexts();
    void receiverCountFollowsPatches();
};

namespace {

QStringList rowOf(const SenderTableModel &model, const QString &id)
{
    QStringList texts;
    // Looks the row up by id, so the tests do not depend on how the model orders its senders.
    for (int column = 0; column < model.columnCount(); ++column)
        texts.append(model.text(model.rowOf(id), column));
    return texts;
}

QJsonObject receiving(QJsonObject receiver, const QString &senderId)
{
    // Replaces the subscription in a copy of the receiver. An empty id becomes a JSON null and
    // active false, meaning connected to nothing.
    receiver.insert(QStringLiteral("subscription"),
                    QJsonObject {{"sender_id", senderId.isEmpty() ? QJsonValue() : senderId},
                                 {"active", !senderId.isEmpty()}});
    return receiver;
}

} // namespace

void tst_SenderTableModel::rowTexts()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const SenderTableModel model(&plant);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(rowOf(model, fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))),
             QStringList({"Video 1", "video", "tx-device", "studio-tx-1", "1", "Yes"}));
    QCOMPARE(rowOf(model, fixture.id(QStringLiteral("senders"), QStringLiteral("Audio 1"))),
             QStringList({"Audio 1", "audio", "tx-device", "studio-tx-1", "0", "No"}));
}

void tst_SenderTableModel::receiverCountFollowsPatches()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const SenderTableModel model(&plant);
    const QString video = fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"));
    // Looked up once and reused: no sender is added or removed below. The count starts at 1 from
    // Monitor A and goes to 2, 1 and 0.
    const int row = model.rowOf(video);

    PlantDelta two;
    two.receivers.append(plantReceiverOf(receiving(
        fixture.resource(QStringLiteral("receivers"), QStringLiteral("Monitor B")), video)));
    plant.apply(two);
    QCOMPARE(model.text(row, SenderTableModel::Receivers), QStringLiteral("2"));

    // Monitor A moves away to nothing: the sender it left counts one less.
    PlantDelta away;
    away.receivers.append(plantReceiverOf(
        receiving(fixture.resource(QStringLiteral("receivers"), QStringLiteral("Monitor A")), {})));
    plant.apply(away);
    QCOMPARE(model.text(row, SenderTableModel::Receivers), QStringLiteral("1"));

    PlantDelta gone;
    // A removal carries only type and id, so the model must already know which sender Monitor B
    // was taking.
    gone.removed.append({QueryResourceType::Receivers,
                         fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor B"))});
    plant.apply(gone);
    QCOMPARE(model.text(row, SenderTableModel::Receivers), QStringLiteral("0"));
}

QTEST_MAIN(tst_SenderTableModel)
#include "tst_sendertablemodel.moc"
