#include "rtpsetup.h"

#include "mediaprofile.h"
#include "nodemodel.h"

#include <QJsonArray>

namespace {

QJsonObject constraint(const QJsonArray &allowed = {})
{
    return allowed.isEmpty() ? QJsonObject() : QJsonObject {{QStringLiteral("enum"), allowed}};
}

} // namespace

ConnectionEndpoint::Setup RtpSetup::sender(const NodeModel &model, const QString &id)
{
    const QString interfaceIp = model.mediaInterfaceIp();
    const QString group = model.defaultGroup(id);
    const int port = MediaProfile::rtpPort;
    ConnectionEndpoint::Setup setup;
    setup.id = id;
    setup.role = ConnectionEndpoint::Role::Sender;
    setup.masterEnable = true;
    setup.transportParams = {{QStringLiteral("source_ip"), interfaceIp},
                             {QStringLiteral("destination_ip"), group},
                             {QStringLiteral("source_port"), port},
                             {QStringLiteral("destination_port"), port},
                             {QStringLiteral("rtp_enabled"), true}};
    // These repeat the first values, so a parameter later set to "auto" resolves to what the
    // sender started with. rtp_enabled is a boolean and has no "auto".
    setup.autoValues = {{QStringLiteral("source_ip"), interfaceIp},
                        {QStringLiteral("destination_ip"), group},
                        {QStringLiteral("source_port"), port},
                        {QStringLiteral("destination_port"), port}};
    setup.constraints = {{QStringLiteral("source_ip"), constraint({interfaceIp})},
                         {QStringLiteral("destination_ip"), constraint()},
                         {QStringLiteral("source_port"), constraint()},
                         {QStringLiteral("destination_port"), constraint()},
                         {QStringLiteral("rtp_enabled"), constraint()}};
    return setup;
}

ConnectionEndpoint::Setup RtpSetup::receiver(const NodeModel &model, const QString &id)
{
    const QString interfaceIp = model.mediaInterfaceIp();
    ConnectionEndpoint::Setup setup;
    setup.id = id;
    setup.role = ConnectionEndpoint::Role::Receiver;
    // Null means that no source or group has been chosen yet. masterEnable is not set here, so it
    // keeps the default of Setup.
    setup.transportParams = {{QStringLiteral("source_ip"), QJsonValue()},
                             {QStringLiteral("multicast_ip"), QJsonValue()},
                             {QStringLiteral("interface_ip"), QStringLiteral("auto")},
                             {QStringLiteral("destination_port"), QStringLiteral("auto")},
                             {QStringLiteral("rtp_enabled"), true}};
    // Source and group get no entry, as there is nothing to derive them from before a connection
    // is made.
    setup.autoValues = {{QStringLiteral("interface_ip"), interfaceIp},
                        {QStringLiteral("destination_port"), MediaProfile::rtpPort}};
    setup.constraints = {{QStringLiteral("source_ip"), constraint()},
                         {QStringLiteral("multicast_ip"), constraint()},
                         {QStringLiteral("interface_ip"), constraint({interfaceIp})},
                         {QStringLiteral("destination_port"), constraint()},
                         {QStringLiteral("rtp_enabled"), constraint()}};
    return setup;
}
