/*
 * Turns what a device box shows into the endpoint a command acts on, or into the reason there is
 * none. The current item's record is tried first, then the text of an entry that left, and last
 * the text as a typed address. The departed-entry properties on the box are shared with EntryList,
 * which sets them when a shown entry leaves and clears them once it is back.
 */
#include "app/endpointchoice.h"

#include "nmos/nmosclient.h"
#include "nmos/nodeaddress.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QVariant>

namespace {
const char senderConnectionType[] = "SenderConnection";
const char receiverConnectionType[] = "ReceiverConnection";
constexpr int maxShownChars = 80;
} // namespace

EndpointChoice EndpointChoice::of(const QComboBox *combo)
{
    EndpointChoice choice;
    const int index = combo->currentIndex();
    // An editable box keeps its current index while the operator types, so the index alone could
    // name an entry no longer shown.
    if (index >= 0 && combo->currentText() == combo->itemText(index)) {
        const QVariant data = combo->itemData(index, Qt::UserRole);
        const char *type = data.typeName();
        if (type && qstrcmp(type, receiverConnectionType) == 0) {
            const auto record = data.value<ReceiverConnection>();
            return {record.address, record.id, {}, record.connectionApi};
        }
        if (type && qstrcmp(type, senderConnectionType) == 0) {
            const auto record = data.value<SenderConnection>();
            return {record.address, record.id, {}, record.connectionApi};
        }
    }
    const QString departed = combo->property(departedTextProperty).toString();
    // Must come before the address reading below, which would take the first word of the entry's
    // name for a host.
    if (index < 0 && !departed.isEmpty() && combo->currentText() == departed) {
        choice.unlisted = true;
        choice.departedWhy = combo->property(departedWhyProperty).toString();
        return choice;
    }
    choice.typedAddress = combo->currentText().trimmed().section(QLatin1Char(' '), 0, 0);
    choice.nodeAddress = NodeAddress::fromText(choice.typedAddress).toString();
    return choice;
}

QString EndpointChoice::departedText(const QString &why)
{
    return QStringLiteral("No longer listed: %1").arg(why);
}

bool EndpointChoice::isEntryText(const QString &text)
{
    // The shown address holds no blank and no parenthesis; the name and label may hold anything.
    static const QRegularExpression entry(QStringLiteral("^.* \\(([^ ()]+?)-.*\\)$"));
    const QRegularExpressionMatch match = entry.match(text);
    return match.hasMatch() && !NodeAddress::fromText(match.captured(1)).isNull();
}

void EndpointChoice::awaitEntry(QComboBox *combo, const QString &text)
{
    combo->setEditText(text);
    combo->setProperty(departedTextProperty, text);
    // With no reason set, problem() says "Not listed yet."; with no id, EntryList accepts
    // whichever endpoint comes under the text.
    combo->setProperty(departedWhyProperty, QVariant());
    combo->setProperty(departedIdProperty, QVariant());
}

QString EndpointChoice::problem() const
{
    if (!nodeAddress.isEmpty())
        return {};
    // Tested before typedAddress, which is also empty for an unlisted entry.
    if (unlisted)
        return departedWhy.isEmpty() ? QStringLiteral("Not listed yet.")
                                     : departedText(departedWhy);
    if (typedAddress.isEmpty())
        return QStringLiteral("No node address entered.");
    QString shown = typedAddress;
    // A text of 100 characters is cut to 79 plus the ellipsis, 80 in all.
    if (shown.size() > maxShownChars)
        shown = shown.left(maxShownChars - 1) + QChar(0x2026);
    return QStringLiteral("\"%1\" is not a node address (host, host:port, IPv6 address or "
                          "[IPv6]:port).")
        .arg(shown);
}
