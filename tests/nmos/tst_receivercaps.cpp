/*
 * Checks capsMismatch(), which compares a receiver's caps with a flow and returns the reason they
 * do not fit, or an empty string if they do. Each row holds caps and flow as JSON text and the
 * exact message expected. The rows go from media types through single constraints to the way
 * several constraint sets combine: one enabled set that holds is enough, and the media type must
 * be accepted as well.
 */
#include "nmos/receivercaps.h"

#include <QJsonDocument>
#include <QtTest>

class tst_ReceiverCaps : public QObject
{
    Q_OBJECT

private slots:
    void mismatch_data();
    void mismatch();
};

namespace {

// Text that does not parse yields an empty object and no error, so a typing mistake in a row would
// act like "{}".
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The grain rate leaves out its denominator, which counts as 1; the rational row below reports it
// as 50/1.
const char *const hdFlow = R"({"media_type": "video/raw", "frame_width": 1920,
    "frame_height": 1080, "grain_rate": {"numerator": 50}, "interlace_mode": "progressive"})";

} // namespace

void tst_ReceiverCaps::mismatch_data()
{
    QTest::addColumn<QByteArray>("caps");
    QTest::addColumn<QByteArray>("flow");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no_caps") << QByteArray("{}") << QByteArray(hdFlow) << QString();
    QTest::newRow("media_type_accepted")
        << QByteArray(R"({"media_types": ["video/jxsv", "video/raw"]})") << QByteArray(hdFlow)
        << QString();
    QTest::newRow("error_media_type") << QByteArray(R"({"media_types": ["video/jxsv"]})")
                                      << QByteArray(hdFlow) << "media type video/raw not accepted";
    // A flow that does not state its media type is not held against the receiver.
    QTest::newRow("flow_without_media_type")
        << QByteArray(R"({"media_types": ["video/jxsv"]})") << QByteArray("{}") << QString();
    // Both constraints hold: 1920 is listed, and 50 matches the first of the two grain rates.
    QTest::newRow("set_satisfied")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:format:frame_width":
            {"enum": [1920]}, "urn:x-nmos:cap:format:grain_rate": {"enum": [{"numerator": 50},
            {"numerator": 60000, "denominator": 1001}]}}]})")
        << QByteArray(hdFlow) << QString();
    QTest::newRow("error_maximum")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:format:frame_width":
            {"maximum": 1280}}]})")
        << QByteArray(hdFlow) << "frame_width 1920 above 1280";
    // The rates are compared as fractions: 60000/1001 is about 59.94, so 50 lies below it.
    QTest::newRow("error_rational_minimum")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:format:grain_rate":
            {"minimum": {"numerator": 60000, "denominator": 1001}}}]})")
        << QByteArray(hdFlow) << "grain_rate 50/1 below 60000/1001";
    // Failures within a set are joined in one message, and the interlace mode that holds is left
    // out. Height comes before width although the text lists width first, because QJsonObject
    // keeps its keys sorted.
    QTest::newRow("error_each_failed_constraint")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:format:frame_width":
            {"maximum": 1280}, "urn:x-nmos:cap:format:frame_height": {"maximum": 720},
            "urn:x-nmos:cap:format:interlace_mode": {"enum": ["progressive"]}}]})")
        << QByteArray(hdFlow) << "frame_height 1080 above 720, frame_width 1920 above 1280";
    QTest::newRow("error_enum_string")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:format:interlace_mode":
            {"enum": ["interlaced_tff"]}}]})")
        << QByteArray(hdFlow) << "interlace_mode progressive not accepted";
    // The first set fails on width, but the second accepts 1080 lines, so nothing is reported.
    QTest::newRow("any_set_suffices")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:format:frame_width":
            {"maximum": 1280}}, {"urn:x-nmos:cap:format:frame_height": {"enum": [1080]}}]})")
        << QByteArray(hdFlow) << QString();
    // The second set has no constraint that could fail, so it would let the flow through if it
    // counted. As it is disabled, the failure of the first set stands.
    QTest::newRow("disabled_set_ignored")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:format:frame_width":
            {"maximum": 1280}}, {"urn:x-nmos:cap:meta:enabled": false}]})")
        << QByteArray(hdFlow) << "frame_width 1920 above 1280";
    // The width would fit, yet a disabled set cannot accept a flow. With no set left, the result
    // is a message of its own and not a match.
    QTest::newRow("error_every_set_disabled")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:meta:enabled": false,
            "urn:x-nmos:cap:format:frame_width": {"enum": [1920]}}]})")
        << QByteArray(hdFlow) << "no constraint set of the receiver is enabled";
    // hdFlow has no member for these three constraints, and a constraint without a value to
    // compare does not rule the flow out.
    QTest::newRow("unknown_and_transport_constraints_ignored")
        << QByteArray(R"({"constraint_sets": [{"urn:x-nmos:cap:transport:packet_time":
            {"enum": [0.125]}, "urn:x-acme:cap:format:gamma": {"enum": [2]},
            "urn:x-nmos:cap:format:sample_rate": {"enum": [{"numerator": 48000}]}}]})")
        << QByteArray(hdFlow) << QString();
    // The media type is accepted, but that does not make up for the failed height limit.
    QTest::newRow("media_types_and_sets_both_hold")
        << QByteArray(R"({"media_types": ["video/raw"], "constraint_sets":
            [{"urn:x-nmos:cap:format:frame_height": {"maximum": 720}}]})")
        << QByteArray(hdFlow) << "frame_height 1080 above 720";
}

void tst_ReceiverCaps::mismatch()
{
    QFETCH(QByteArray, caps);
    QFETCH(QByteArray, flow);
    QFETCH(QString, expected);
    // A null and an empty QString compare equal, so rows that expect QString() accept either as a
    // match.
    QCOMPARE(capsMismatch(json(caps.constData()), json(flow.constData())), expected);
}

QTEST_MAIN(tst_ReceiverCaps)
#include "tst_receivercaps.moc"
