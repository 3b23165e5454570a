// Gateway.ini: defaults, bad values named with their side off, the dialog
// that writes it, the map and topics of scadactl.
#include "GatewayFixture.h"

#include "GatewayCommands.h"
#include "gateway/EventFeed.h"
#include "gateway/ui/GatewayDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace scada;
using namespace scada::test;

TEST(GatewayConfig, AMissingFileIsBothOffAndABadValueTurnsOnlyItsSideOff)
{
    TempPlant plant;
    const GatewayConfigResult none = LoadGatewayConfig(plant.path());
    EXPECT_FALSE(none.settings.modbus.enabled);
    EXPECT_FALSE(none.settings.mqtt.enabled);
    EXPECT_EQ(none.settings.modbus.address, "127.0.0.1");
    EXPECT_TRUE(none.problems.isEmpty());

    struct Case {
        const char *text;
        // Tested through its first character in the loop below.
        const char *problem; // empty: none
        bool modbusOn, mqttOn;
    } cases[] = {
        {"[Modbus]\nEnabled=1\n[Mqtt]\nEnabled=1\n", "", true, true},
        {"[Modbus]\nEnabled=1\nPort=70000\n[Mqtt]\nEnabled=1\n", "[Modbus] Port=70000 is not a number from 1 to 65535",
         false, true},
        {"[Modbus]\nEnabled=1\nAddress=localhost\n", "[Modbus] Address=localhost is not an IP address", false, false},
        {"[Modbus]\nEnabled=1\nAllowedClients=10.0.0.1, tablet\n", "holds \"tablet\"", false, false},
        {"[Modbus]\nEnabled=yes\n", "[Modbus] Enabled=yes is not 0 or 1", false, false},
        {"[Modbus]\nEnabled=1\n[Mqtt]\nEnabled=1\nTopicPrefix=plant/#\n",
         "[Mqtt] TopicPrefix=plant/# is not a topic prefix", true, false},
        {"[Mqtt]\nEnabled=1\nTls=1\nCaFile=/nonexistent/ca.pem\n", "[Mqtt] CaFile=/nonexistent/ca.pem is not a file",
         false, false},
    };
    // Texts go through ParseGatewayConfig directly, with no file involved.
    for (const Case &c : cases) {
        const GatewayConfigResult r = ParseGatewayConfig(c.text);
        EXPECT_EQ(r.settings.modbus.enabled, c.modbusOn) << c.text;
        EXPECT_EQ(r.settings.mqtt.enabled, c.mqttOn) << c.text;
        if (*c.problem) {
            // Exactly one problem per bad case. Because this is an ASSERT, the first case with a
            // different count ends the whole test.
            ASSERT_EQ(r.problems.size(), 1) << c.text;
            // Only a fragment has to match, so a case such as the AllowedClients one fixes just
            // the part naming the offending entry.
            EXPECT_TRUE(r.problems[0].contains(QString::fromUtf8(c.problem))) << r.problems[0].toStdString();
        } else {
            EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
        }
    }
}

// UnitId=300 keeps the Modbus server from listening, yet the station still starts.
TEST(GatewayConfig, ABadValueIsOneMessageLineAndTheStationGoesOn)
{
    GatewayPlant p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.writeIni("[Modbus]\nEnabled=1\nUnitId=300\n");
    p.startGateway();
    EXPECT_FALSE(p.gateway->modbusListening());
    int lines = 0;
    // Lines are counted rather than looked up with hasMessage, so a problem reported twice fails
    // the test.
    for (const QString &m : p.messages())
        lines += m.contains("Gateway.ini: [Modbus] UnitId=300") ? 1 : 0;
    EXPECT_EQ(lines, 1) << p.messages().join('\n').toStdString();
}

// Before saving, the dialog shows Modbus as off.
TEST(GatewayDialog, SaveWritesTheKeysOwnerOnlyWithAPasswordAndShowsTheState)
{
    GatewayPlant p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.startGateway();
    GatewayDialog dialog(*p.gateway, p.station->prompt);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel *>("ModbusState")->text(), "off");
    const int port = FreePort();
    dialog.findChild<QCheckBox *>("ModbusEnabled")->setChecked(true);
    dialog.findChild<QSpinBox *>("ModbusPort")->setValue(port);
    dialog.findChild<QLineEdit *>("MqttUsername")->setText("station");
    dialog.findChild<QLineEdit *>("MqttPassword")->setText("s3cret");

    // A bad value is named and nothing is written.
    dialog.findChild<QLineEdit *>("ModbusAddress")->setText("plant-pc");
    dialog.findChild<QPushButton *>("SaveButton")->click();
    EXPECT_TRUE(p.station->prompt.lastText().contains("Address=plant-pc"))
        << p.station->prompt.lastText().toStdString();
    EXPECT_FALSE(QFile::exists(p.plant.file("Gateway.ini")));

    dialog.findChild<QLineEdit *>("ModbusAddress")->setText("127.0.0.1");
    // Saving with a valid address writes the file, and LoadGatewayConfig reads back the port and
    // the MQTT password.
    dialog.findChild<QPushButton *>("SaveButton")->click();
    const GatewayConfigResult saved = LoadGatewayConfig(p.plant.path());
    EXPECT_TRUE(saved.settings.modbus.enabled);
    EXPECT_EQ(saved.settings.modbus.port, port);
    EXPECT_EQ(saved.settings.mqtt.password, "s3cret");
    // Every group and other read or write bit must be clear, leaving the file readable only by its
    // owner, since it holds the password.
    EXPECT_EQ(QFile::permissions(p.plant.file("Gateway.ini")) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              0);
    // The saved settings take effect at once: the server listens on the chosen port, and the state
    // label reports it with no clients. The broker stays off because Mqtt was never enabled.
    EXPECT_TRUE(p.gateway->modbusListening());
    EXPECT_EQ(dialog.findChild<QLabel *>("ModbusState")->text(),
              QStringLiteral("listening on 127.0.0.1:%1, 0 client(s) connected").arg(port));
    EXPECT_EQ(dialog.findChild<QLabel *>("BrokerState")->text(), "off");
}

TEST(EventFeed, TheCursorOutlivesTheFeedAndCrossesToTheNextDayOnlyWhenNothingIsKept)
{
    GatewayPlant p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    Database &db = *p.db;
    // Creates a day table shaped like YxDataTable on first use, then inserts one event row with no
    // date or time.
    auto event = [&](const QString &table, int index) {
        if (!db.hasTable(table))
            db.createTableLike("YxDataTable", table);
        db.insert(table,
                  QVariantMap{
                      {"Index", index}, {"FtuName", "PumpA"}, {"Point", "Tripped"}, {"StateChange", "from Off to On"}});
    };
    event("YX20261212", 1);
    EventFeed feed(db, p.station->rt.model());
    ASSERT_TRUE(feed.open());
    // Without a stored cursor the feed starts after the newest event.
    EXPECT_EQ(feed.cursorTable(), "YX20261212");
    EXPECT_EQ(feed.cursorIndex(), 1);
    event("YX20261212", 2);
    event("YX20261213", 1);
    // Tells the feed that the next day's table exists. It still moves there only when
    // mayLeaveTable allows it.
    feed.noteTable("YX20261213");
    bool kept = true;
    // While kept is true, next stops at the end of YX20261212 and hands out only its index 2.
    feed.mayLeaveTable = [&] { return !kept; };
    std::vector<EventFeed::Event> got = feed.next(10);
    ASSERT_EQ(got.size(), 1u);
    // The row has no Riqi or Shijian, so date and time are empty strings.
    EXPECT_EQ(got[0].json, "{\"table\":\"YX20261212\",\"index\":2,\"unit\":\"PumpA\",\"point\":\"Tripped\","
                           "\"change\":\"from Off to On\",\"date\":\"\",\"time\":\"\",\"alarm\":true}");
    kept = false;
    got = feed.next(10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].table, "YX20261213");
    // Only the first day's event is acknowledged, so the event handed out from YX20261213 is still
    // waiting after save.
    feed.acknowledge("YX20261212", 2);
    ASSERT_TRUE(feed.save());
    EXPECT_EQ(feed.waiting(), 1);

    // A second feed on the same database starts from the saved cursor and hands out the
    // unacknowledged YX20261213 index 1 again.
    EventFeed again(db, p.station->rt.model());
    ASSERT_TRUE(again.open());
    got = again.next(10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].table, "YX20261213");
    EXPECT_EQ(got[0].index, 1);

    // The next event as the recorder announces it (its table named with the
    // file suffix) is taken without reading the table, and reads exactly as
    // the table gives it; an event with one missing before it is not.
    db.insert("YX20261213", QVariantMap{{"Index", 2},
                                        {"FtuName", "PumpA"},
                                        {"Point", "Tripped"},
                                        {"StateChange", "from On to Off"},
                                        {"Riqi", QDate(2026, 12, 13)},
                                        {"Shijian", QTime(8, 5, 7)}});
    // Index 3 is refused because index 2 has not been taken before it.
    EXPECT_FALSE(again.takeWritten("YX20261213.db", 3, "PumpA", "Tripped", "from On to Off", {}, {}));
    const std::optional<EventFeed::Event> taken = again.takeWritten(
        "YX20261213.db", 2, "PumpA", "Tripped", "from On to Off", QDate(2026, 12, 13), QTime(8, 5, 7));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->table, "YX20261213");
    EXPECT_TRUE(again.next(10).empty()) << "taken, so not handed out again";
    // After rewind, both YX20261213 events come out again. The second has the same JSON as the
    // taken event, including the date and time from the row.
    again.rewind();
    got = again.next(10);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].json, taken->json);
    EXPECT_TRUE(taken->json.contains("\"date\":\"2026-12-13\",\"time\":\"08:05:07\"")) << taken->json.constData();
}

TEST(ScadactlGateway, MapAndTopicsOfTheDemoPlant)
{
    GatewayPlant p;
    ASSERT_NO_FATAL_FAILURE(p.open());
    p.writeIni("[Mqtt]\nTopicPrefix=site/a\n");
    // Standard output and error are merged and split into non-empty lines, so usage and error text
    // can be checked like the listing.
    auto run = [&](const QStringList &args, int *rc) {
        QString out, err;
        QTextStream o(&out), e(&err);
        *rc = ctl::RunGateway(args, o, e);
        o.flush();
        e.flush();
        return (out + err).split('\n', Qt::SkipEmptyParts);
    };
    int rc = 0;
    const QStringList map = run({"map", p.plant.path()}, &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_GE(map.size(), 3);
    EXPECT_EQ(map[0], "kind,address,station,unit,point");
    EXPECT_EQ(map[1], "ir,0,Riverside,Intake,Flow");
    // The unit state row sits at address 30000 and has an empty point column.
    EXPECT_TRUE(map.contains("ir-state,30000,Riverside,Intake,"));
    EXPECT_TRUE(map.contains("coil,12,Riverside,Intake,Pump1"));
    EXPECT_FALSE(map.contains("coil,0,Riverside,Intake,ScreenRun"));
    const QStringList topics = run({"topics", p.plant.path()}, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(topics.mid(0, 3),
              (QStringList{"site/a/Riverside/status", "site/a/Riverside/events", "site/a/Riverside/Intake/state"}));
    EXPECT_TRUE(topics.contains("site/a/Riverside/PumpA/yx/Tripped"));
    // Without a plant folder, the command prints usage and exits with 2. A folder that does not
    // exist exits with 1.
    EXPECT_EQ(run({"map"}, &rc).value(0), "usage: scadactl gateway (map|topics) PLANTDIR");
    EXPECT_EQ(rc, 2);
    run({"map", p.plant.file("nowhere")}, &rc);
    EXPECT_EQ(rc, 1);
}
