// The MQTT side against a real broker on loopback: retained states, events
// in order through a broker outage and a station restart, TLS with a
// password.
#include "GatewayFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace scada;
using namespace scada::test;

namespace {

// Each test gets a new fixture object, so it also gets its own GatewayPlant and Broker. SetUp
// opens the plant before any test body runs, and a fatal failure there stops the test before it
// touches the gateway.
struct MqttPublishingTest : ::testing::Test {
    GatewayPlant p;
    Broker broker;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(p.open()); }

    void startGateway(const QByteArray &more = {})
    {
        // The [Mqtt] section points at the loopback broker's port, and `more` is appended as it
        // stands. Its lines must therefore end in newlines, as every caller's do. Calling this a
        // second time rewrites the file and starts the gateway again, which the TLS test relies
        // on.
        p.writeIni("[Mqtt]\nEnabled=1\nHost=127.0.0.1\nPort=" + QByteArray::number(broker.port) + "\n" + more);
        p.startGateway();
    }
    bool connected(int ms = 15000)
    {
        // This polls brokerConnected until it is true or ms runs out (15 s by default). It returns
        // false instead of failing, so callers wrap it in ASSERT_TRUE and print brokerProblem.
        return waitFor([this] { return p.gateway->brokerConnected(); }, ms);
    }
    // The "index" of each event received, in order.
    static QList<int> indexes(const QList<QByteArray> &payloads)
    {
        QList<int> found;
        for (const QByteArray &json : payloads)
            found << QJsonDocument::fromJson(json).object().value("index").toInt();
        return found;
    }
};

// Every topic checked in this file is this prefix plus a relative path.
const QByteArray kBase = "scada/Riverside/";

} // namespace

// The values are set before the gateway starts, and the subscriber connects only after the gateway
// is connected. Anything it receives at once must therefore have been retained.
TEST_F(MqttPublishingTest, RetainedStatesReachALateSubscriberAndFollowChanges)
{
    ASSERT_NO_FATAL_FAILURE(broker.start());
    // A reply time of now is meant to make unit 0 answering. The test expects "Intake" to be
    // answering while the untouched "PumpA" is silent, and it reads unit 0's yc[0] as
    // Intake/yc/Flow.
    p.unit(0).lastReply = QTime::currentTime();
    p.unit(0).yc[0].value = 12.5;
    p.unit(0).yx[4].state = true;
    ASSERT_NO_FATAL_FAILURE(startGateway());
    ASSERT_TRUE(connected()) << p.gateway->brokerProblem().toStdString();

    Subscriber sub;
    ASSERT_NO_FATAL_FAILURE(sub.start(broker.port, {"-t", "scada/#"}));
    ASSERT_TRUE(sub.waitForPayload(kBase + "status", "online"));
    ASSERT_TRUE(sub.waitForPayload(kBase + "Intake/state", "answering"));
    ASSERT_TRUE(sub.waitForPayload(kBase + "PumpA/state", "silent"));
    // This waits for at least one Flow payload before the next line calls last(), which needs a
    // non-empty list.
    ASSERT_TRUE(waitFor([&] { return !sub.payloads(kBase + "Intake/yc/Flow").isEmpty(); }, 10000));
    const QJsonObject flow = QJsonDocument::fromJson(sub.payloads(kBase + "Intake/yc/Flow").last()).object();
    EXPECT_EQ(flow.value("value").toDouble(), 12.5);
    EXPECT_EQ(flow.value("quality").toString(), "good");
    EXPECT_TRUE(QDateTime::fromString(flow.value("time").toString(), Qt::ISODate).isValid());
    // yx[4] was set to true, so ScreenRun is expected as state 1. Only the prefix is checked, so
    // the fields after it may vary.
    EXPECT_TRUE(sub.payloads(kBase + "Intake/yx/ScreenRun").last().startsWith("{\"state\":1,"));

    // A changed value follows the unit's refresh; an unchanged one is not sent again.
    const qsizetype levelsBefore = sub.payloads(kBase + "Intake/yc/Level").size();
    p.unit(0).yc[0].value = 13.0;
    // The station's refresh signal is emitted directly, as a poll of unit 0 would emit it, so the
    // gateway re-reads the unit.
    emit p.station->rt.unitRefreshed(0, 0);
    ASSERT_TRUE(waitFor(
        [&] {
            const auto all = sub.payloads(kBase + "Intake/yc/Flow");
            // The value 13.0 is expected written as 13 and as the first key. last() is not empty
            // here because Flow was already received above.
            return all.last().startsWith("{\"value\":13,");
        },
        10000));
    EXPECT_EQ(sub.payloads(kBase + "Intake/yc/Level").size(), levelsBefore);

    // A unit that goes silent: its state and its points' quality.
    p.unit(0).silentSince = QDateTime::currentDateTime();
    // silentSince is set before the signal is emitted so that a gateway reading the unit on the
    // signal sees the new time.
    emit p.station->rt.unitWentSilent(0, p.unit(0).silentSince);
    ASSERT_TRUE(sub.waitForPayload(kBase + "Intake/state", "silent"));
    ASSERT_TRUE(waitFor([&] { return sub.payloads(kBase + "Intake/yc/Flow").last().contains("\"silent\""); }, 10000));

    // The station ends: the broker publishes the will.
    p.gateway.reset();
    ASSERT_TRUE(sub.waitForPayload(kBase + "status", "offline"))
        << sub.out.right(600).toStdString() << broker.log().toStdString();
}

TEST_F(MqttPublishingTest, EveryEventArrivesOnceInOrderThroughABrokerOutageAndAStationRestart)
{
    ASSERT_NO_FATAL_FAILURE(broker.start());
    ASSERT_NO_FATAL_FAILURE(startGateway());
    ASSERT_TRUE(connected()) << p.gateway->brokerProblem().toStdString();
    // A subscriber whose session the broker keeps through its restart.
    Subscriber sub;
    // The fixed client id and "-c" let the broker match and keep this subscriber's session. Events
    // published while the broker is down can then still reach it.
    ASSERT_NO_FATAL_FAILURE(sub.start(
        broker.port, {"-t", "scada/Riverside/events", "-t", "scada/Riverside/status", "-c", "-i", "events-test"}));
    // The retained status shows that the subscription is in place.
    ASSERT_TRUE(sub.waitForPayload(kBase + "status", "online"));
    p.raiseEvent(1, 3, true); // PumpA Tripped
    // The count must be exactly 1, so a duplicate of the first event fails here.
    ASSERT_TRUE(waitFor([&] { return sub.payloads(kBase + "events").size() == 1; }, 10000));
    const QJsonObject first = QJsonDocument::fromJson(sub.payloads(kBase + "events").first()).object();
    EXPECT_EQ(first.value("unit").toString(), "PumpA");
    EXPECT_EQ(first.value("point").toString(), "Tripped");
    // Point 3 raised to true is expected as the change "from Off to On", flagged as an alarm, with
    // a table name starting "YX".
    EXPECT_EQ(first.value("change").toString(), "from Off to On");
    EXPECT_TRUE(first.value("alarm").toBool());
    EXPECT_TRUE(first.value("table").toString().startsWith("YX"));

    // The broker goes away while events are recorded.
    ASSERT_NO_FATAL_FAILURE(broker.stop());
    // This waits until the gateway has noticed the outage, so that the five events below are
    // raised while it is disconnected.
    ASSERT_TRUE(waitFor([&] { return !p.gateway->brokerConnected(); }, 10000));
    for (int i = 0; i < 5; ++i)
        p.raiseEvent(1, 4, i % 2 == 0);
    // All five are held by the gateway while it is disconnected, and none is dropped or sent.
    EXPECT_EQ(p.gateway->eventsWaiting(), 5);
    ASSERT_NO_FATAL_FAILURE(broker.start());
    // The first event plus the five held ones make 6. The long timeout covers the gateway
    // reconnecting to the restarted broker.
    ASSERT_TRUE(waitFor([&] { return sub.payloads(kBase + "events").size() >= 6; }, 40000)) << sub.out.toStdString();

    // The station stops, events are recorded meanwhile, it starts again.
    ASSERT_TRUE(waitFor([&] { return p.gateway->eventsWaiting() == 0; }, 10000));
    p.gateway.reset();
    for (int i = 0; i < 3; ++i)
        p.raiseEvent(1, 5, i % 2 == 0);
    p.startGateway();
    ASSERT_TRUE(waitFor([&] { return sub.payloads(kBase + "events").size() >= 9; }, 40000)) << sub.out.toStdString();
    // Nothing more follows.
    waitFor([] { return false; }, 1000);
    const QList<int> got = indexes(sub.payloads(kBase + "events"));
    // Exactly 1 to 9 in order means the numbering continues across the broker outage and the
    // gateway restart, with no gap and no repeat.
    EXPECT_EQ(got, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(MqttPublishingTest, TlsWithAPasswordConnectsAndAWrongPasswordIsNamed)
{
    TempPlant certs;
    {
        ChildProcess openssl;
        openssl.p.setProcessChannelMode(QProcess::MergedChannels);
        openssl.p.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout",
                                    certs.file("key.pem"), "-out", certs.file("cert.pem")});
        ASSERT_TRUE(waitFor([&] { return openssl.p.state() == QProcess::NotRunning; }, 30000));
        // The channels are merged, so readAll shows openssl's error text when it fails.
        ASSERT_EQ(openssl.p.exitCode(), 0) << openssl.p.readAll().toStdString();
        ChildProcess passwd;
        // -c creates the password file and -b takes the password from the command line, giving the
        // single user "station".
        passwd.p.start("mosquitto_passwd", {"-b", "-c", certs.file("passwords"), "station", "s3cret"});
        ASSERT_TRUE(waitFor([&] { return passwd.p.state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(passwd.p.exitCode(), 0);
    }
    // These lines are appended to the broker's configuration; the comment below explains why the
    // last allow_anonymous line wins.
    broker.extra = QStringLiteral("certfile %1\nkeyfile %2\npassword_file %3\nallow_anonymous false\n")
                       .arg(certs.file("cert.pem"), certs.file("key.pem"), certs.file("passwords"));
    // "allow_anonymous true" of the base configuration is overridden by the later line.
    ASSERT_NO_FATAL_FAILURE(broker.start());

    ASSERT_NO_FATAL_FAILURE(
        startGateway("Tls=1\nCaFile=" + certs.file("cert.pem").toUtf8() + "\nUsername=station\nPassword=wrong\n"));
    // With the wrong password, the test only waits until brokerProblem is non-empty. It then
    // expects no connection and a message naming the broker host.
    ASSERT_TRUE(waitFor([&] { return !p.gateway->brokerProblem().isEmpty(); }, 15000));
    EXPECT_FALSE(p.gateway->brokerConnected());
    EXPECT_TRUE(p.hasMessage("MQTT broker 127.0.0.1")) << p.messages().join('\n').toStdString();

    ASSERT_NO_FATAL_FAILURE(
        startGateway("Tls=1\nCaFile=" + certs.file("cert.pem").toUtf8() + "\nUsername=station\nPassword=s3cret\n"));
    ASSERT_TRUE(connected()) << p.gateway->brokerProblem().toStdString();
    Subscriber sub;
    ASSERT_NO_FATAL_FAILURE(
        sub.start(broker.port, {"-t", "scada/#", "--cafile", certs.file("cert.pem"), "-u", "station", "-P", "s3cret"}));
    ASSERT_TRUE(sub.waitForPayload(kBase + "status", "online"));
    // The password keeps Gateway.ini owner-only.
    EXPECT_EQ(QFile::permissions(p.plant.file("Gateway.ini")) & (QFile::ReadOther | QFile::ReadGroup), 0);
}
