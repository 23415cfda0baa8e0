#include "nmos/nmosapi.h"
#include "nmos/nmosreply.h"
#include "nmos/resourcelist.h"
#include "nmos/sdpcheck.h"

#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

// Any bytes a node may answer, read as a Node API list and checked as an SDP: nothing
// crashes, every resource kept has an IS-04 id, and what passes as an SDP starts with "v=0"
// and fits its limit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    const QJsonArray list = jsonArrayOf(body);
    const ResourceList listed = resourcesWithIds(list);
    if (listed.resources.size() + listed.skipped != list.size())
        std::abort();
    for (const QJsonValue &resource : listed.resources) {
        if (!NmosApi::isResourceId(resource.toObject().value(QLatin1String("id")).toString()))
            std::abort();
    }

    if (sdpProblem(body).isEmpty()
        && (!body.startsWith("v=0") || body.size() > NmosReply::sdpLimit))
        std::abort();
    return 0;
}
