/*
 * Holds the banner's advertisements as literal data and hands them out as a freshly built list on
 * each call. entry() supplies the parts common to all of them, the product page prefix and the
 * resource folder, so a row gives only its two texts, a page name and a picture file name.
 * ProductAdRotator copies the list in its constructor and steps through it by index, so the order
 * here is the display order.
 */
#include "productcatalogue.h"

#include "appidentity.h"

namespace {

// All four parameters are plain C strings, so the compiler can't catch a swapped pair.
// "streamgate" becomes the path /products/streamgate on the vendor's host, and "streamgate.png"
// becomes :/adbackgrounds/streamgate.png, which must exist as a resource for the banner to show a
// picture instead of a flat colour.
ProductAd entry(const char *title, const char *description, const char *page,
                const char *background)
{
    return {QString::fromUtf8(title), QString::fromUtf8(description),
            QStringLiteral("https://%1/products/%2")
                .arg(QLatin1String(AppIdentity::vendorWebHost), QLatin1String(page)),
            QStringLiteral(":/adbackgrounds/%1").arg(QLatin1String(background))};
}

} // namespace

QVector<ProductAd> productCatalogue()
{
    return {
        entry("Velmora StreamGate",
              "Bridges SDI and ST 2110 islands in a single rack unit, with sixteen bidirectional "
              "channels, hitless redundancy and full NMOS control out of the box.",
              "streamgate", "streamgate.png"),
        entry("Velmora SyncMaster",
              "A PTP grandmaster and boundary clock for the whole facility that locks to GNSS, "
              "holds time through outages and reports the offset of every follower.",
              "syncmaster", "syncmaster.png"),
        entry("Velmora Multiview 16",
              "Sixteen live sources on one screen with tally, audio meters and clocks, fed "
              "straight from the IP network and rearranged from any browser in seconds.",
              "multiview", "multiview.png"),
        entry("Velmora AudioBridge",
              "Moves hundreds of AES67 and ST 2110-30 audio channels between studios, with "
              "sample-accurate alignment and a routing matrix that anyone can use.",
              "audiobridge", "audiobridge.png"),
        entry("Velmora FlowProbe",
              "Watches every ST 2110 flow on the network, measures packet timing and jitter and "
              "raises an alarm before viewers notice that anything is wrong.",
              "flowprobe", "flowprobe.png"),
        entry("Velmora Registry",
              "A resilient NMOS registry for large plants that keeps track of every node, sender "
              "and receiver and survives the loss of a server without a blink.",
              "registry", "registry.png"),
        entry("Velmora ControlPanel",
              "Hardware router panels with bright programmable keys that patch sources to "
              "destinations across the NMOS network with a single press of a key.",
              "controlpanel", "controlpanel.png"),
        entry("Velmora EdgeEncoder",
              "Low-latency JPEG XS encoding for contribution links, carrying studio-quality "
              "pictures between sites over ordinary networks in under a millisecond.",
              "edgeencoder", "edgeencoder.png"),
    };
}
