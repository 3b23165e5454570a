/*
 * Publishes the station to other systems through a Modbus server and an MQTT broker, both set up
 * from the program folder. Start() stops whatever runs, loads the settings, builds the point map
 * and topics, then starts Modbus and MQTT. The runtime's model and unit signals republish point
 * values, and the recorder's written events go through the event feed. Events go out in a window
 * of unacknowledged messages; broker acknowledgments move the feed's cursor in order, and a timer
 * writes it. A new or lost connection empties the window and rewinds the feed, so unacknowledged
 * events are sent again.
 */
#include "gateway/Gateway.h"

#include "acquisition/Recorder.h"
#include "acquisition/RemoteControl.h"
#include "acquisition/StationRuntime.h"
#include "gateway/ModbusGateway.h"
#include "gateway/MqttLink.h"
#include "gateway/OrderedJson.h"
#include "platform/TimerService.h"

namespace scada {

Gateway::Gateway(const QString &programDir, StationRuntime &runtime, Database *db, Recorder *recorder,
                 RemoteControl *control, TimerService &timers, Clock &clock, QObject *parent)
    : QObject(parent), m_programDir(programDir), m_rt(runtime), m_db(db), m_recorder(recorder), m_control(control),
      m_timers(timers), m_clock(clock)
{
    // The first loaded model starts the gateway; later ones only rebuild the map and topics with
    // the running settings.
    connect(&m_rt, &StationRuntime::modelLoaded, this, [this] { m_started ? modelChanged() : Start(); });
    // A refresh publishes only changed values; a silent unit publishes its changed state and, with
    // it, the quality of every point it has.
    connect(&m_rt, &StationRuntime::unitRefreshed, this, [this](int, int unit) { publishUnit(unit, false); });
    connect(&m_rt, &StationRuntime::unitWentSilent, this,
            [this](int unit, const QDateTime &) { publishUnit(unit, false); });
    if (m_recorder) {
        connect(m_recorder, &Recorder::eventWritten, this, &Gateway::onEventWritten);
    }
}

Gateway::~Gateway()
{
    // Stop() saves the event cursor before the feed is destroyed.
    Stop();
}

void Gateway::message(const QString &text)
{
    m_rt.status().InsertMessage(StationStatus::DatedLine(m_clock.now(), text));
}

void Gateway::Start()
{
    // Set before Stop() so that a model loaded later rebuilds instead of starting again; Start()
    // may run any number of times, e.g. from Save().
    m_started = true;
    Stop();
    const GatewayConfigResult config = LoadGatewayConfig(m_programDir);
    m_settings = config.settings;
    for (const QString &problem : config.problems)
        message(problem);
    // The map must exist before startModbus() hands it to the server.
    modelChanged();
    startModbus();
    startMqtt();
    emit stateChanged();
}

void Gateway::Stop()
{
    // Safe to run repeatedly: each part is dropped only when present.
    m_modbus.reset();
    m_modbusProblem.clear();
    if (m_mqtt) {
        m_mqtt.reset();
        m_connection = 0;
    }
    // A pending cursor save is cancelled here and done at once below, so acknowledged events are
    // written before the feed goes.
    if (m_saveShot >= 0) {
        m_timers.cancelSingleShot(m_saveShot);
        m_saveShot = -1;
    }
    if (m_feed) {
        m_feed->save();
        m_feed.reset();
    }
    m_inFlight.clear();
    m_brokerProblem.clear();
}

bool Gateway::Save(const GatewaySettings &settings, QString *error)
{
    // Only when the settings are written does the gateway restart with them.
    if (!SaveGatewayConfig(m_programDir, settings, error))
        return false;
    Start();
    return true;
}

void Gateway::modelChanged()
{
    // Without a database the map is empty, so no point is served or published.
    m_map = m_db ? BuildGatewayMap(*m_db, m_rt.model()) : GatewayMap();
    if (m_modbus)
        m_modbus->setMap(m_map);
    // The topics of the points, made once per model.
    m_analog.assign(m_map.analog.size(), {});
    m_digital.assign(m_map.digital.size(), {});
    // -1 means no state sent yet, so the first publishUnit() of each unit sends its state.
    m_unitState.assign(size_t(m_map.units), -1);
    m_unitTopics.clear();
    if (const TStationRec *st = m_rt.model().station()) {
        const QString base = topicBase();
        // Topics are prefix/station/unit/ followed by yc/ or yx/ and the channel name, each level
        // passed through TopicLevel().
        for (int pos = 0; pos < m_map.units; ++pos)
            m_unitTopics << base + TopicLevel(st->units[size_t(pos)].name) + u'/';
        for (size_t i = 0; i < m_map.analog.size(); ++i) {
            const GatewayPoint &p = m_map.analog[i];
            const TFtuRec &u = st->units[size_t(p.unit)];
            // An analog entry gets a topic only when its channel is analog, a digital one only
            // when it is not; entries without a topic are never published.
            if (IsAnalogChannel(u, p.channel))
                m_analog[i].topic =
                    m_unitTopics[p.unit] + QStringLiteral("yc/") + TopicLevel(u.yc[size_t(p.channel)].name);
        }
        for (size_t i = 0; i < m_map.digital.size(); ++i) {
            const GatewayPoint &p = m_map.digital[i];
            const TFtuRec &u = st->units[size_t(p.unit)];
            if (!IsAnalogChannel(u, p.channel))
                m_digital[i].topic =
                    m_unitTopics[p.unit] + QStringLiteral("yx/") + TopicLevel(u.yx[size_t(p.channel)].name);
        }
    }
    if (m_connection)
        publishAll();
}

// ----------------------------------------------------------------- Modbus --

void Gateway::startModbus()
{
    if (!m_settings.modbus.enabled)
        return;
    m_modbus = std::make_unique<ModbusGateway>(m_rt.model());
    m_modbus->setMap(m_map);
    // A client's write switches an output through RemoteControl, named after the client; without
    // RemoteControl the callback returns false.
    m_modbus->setSwitch([this](const GatewayPoint &p, bool on, const QString &client) {
        return m_control && m_control->SwitchOutput(p.unit, p.channel, on, QStringLiteral("Modbus client ") + client);
    });
    connect(m_modbus.get(), &ModbusGateway::clientsChanged, this, &Gateway::stateChanged);
    connect(m_modbus.get(), &ModbusGateway::clientRefused, this, [this](const QString &address) {
        // One line per address, however often it tries.
        if (!m_refusedClients.contains(address)) {
            // The set is not cleared by Stop(), so an address is reported once for the life of
            // this object.
            m_refusedClients.insert(address);
            message(QStringLiteral("Modbus client %1 is not allowed; disconnected").arg(address));
        }
    });
    QString why;
    // On failure the server is dropped, so modbusListening() reports false and m_modbusProblem
    // keeps the reason until the next Stop().
    if (!m_modbus->start(m_settings.modbus, &why)) {
        m_modbusProblem = QStringLiteral("Modbus server cannot listen on %1:%2: %3")
                              .arg(m_settings.modbus.address)
                              .arg(m_settings.modbus.port)
                              .arg(why);
        message(m_modbusProblem);
        m_modbus.reset();
    }
}

bool Gateway::modbusListening() const
{
    return m_modbus != nullptr;
}

int Gateway::modbusClients() const
{
    return m_modbus ? m_modbus->clientCount() : 0;
}

// ------------------------------------------------------------------- MQTT --

QString Gateway::topicBase() const
{
    const TStationRec *st = m_rt.model().station();
    return m_settings.mqtt.topicPrefix + u'/' + TopicLevel(st ? st->name : QString()) + u'/';
}

void Gateway::startMqtt()
{
    if (!m_settings.mqtt.enabled)
        return;
    // Events need the database; without it, or when the feed cannot open, MQTT still publishes
    // point values.
    if (m_db) {
        m_feed = std::make_unique<EventFeed>(*m_db, m_rt.model());
        if (m_recorder)
            m_feed->mayLeaveTable = [this] { return m_recorder->keptRecords() == 0; };
        QString why;
        if (!m_feed->open(&why)) {
            message(QStringLiteral("MQTT events cannot be published: %1").arg(why));
            m_feed.reset();
        }
    }
    m_mqtt = std::make_unique<MqttLink>();
    connect(m_mqtt.get(), &MqttLink::connected, this, &Gateway::onConnected);
    connect(m_mqtt.get(), &MqttLink::connectionLost, this, &Gateway::onLost);
    connect(m_mqtt.get(), &MqttLink::acknowledged, this, &Gateway::onAcknowledged);
    const TStationRec *st = m_rt.model().station();
    // An empty client id becomes "scada-" followed by the station name.
    const QString clientId = m_settings.mqtt.clientId.isEmpty() ? QStringLiteral("scada-") + (st ? st->name : QString())
                                                                : m_settings.mqtt.clientId;
    QString why;
    // The status topic is given together with "offline"; onConnected() publishes "online" to it.
    if (!m_mqtt->start(m_settings.mqtt, clientId, topicBase() + QStringLiteral("status"), "offline", &why)) {
        m_brokerProblem = why;
        message(QStringLiteral("MQTT publishing cannot start: %1").arg(why));
        m_mqtt.reset();
    }
}

void Gateway::publish(const QString &topic, const QByteArray &payload)
{
    // Values are dropped while no connection is up; onConnected() republishes all of them.
    if (m_connection && m_mqtt)
        m_mqtt->publish(topic, payload, true);
}

void Gateway::onConnected(int connection)
{
    m_connection = connection;
    m_brokerProblem.clear();
    // The window of the old connection is dropped and the feed goes back to its cursor, so events
    // sent but not acknowledged go out again.
    m_inFlight.clear();
    if (m_feed)
        m_feed->rewind();
    m_eventsPending = true;
    publish(topicBase() + QStringLiteral("status"), "online");
    publishAll();
    pumpEvents();
    emit stateChanged();
}

void Gateway::onLost(int connection, const QString &why)
{
    // Only the current connection, or a failure while none is up, counts; a stale connection
    // number is ignored.
    const bool wasUp = m_connection == connection;
    if (wasUp || m_connection == 0) {
        m_connection = 0;
        // What the broker did not acknowledge goes again from the cursor.
        m_inFlight.clear();
        if (m_feed)
            m_feed->rewind();
        // A reason equal to the last one is not logged again, so a broker that keeps failing the
        // same way gives one line.
        if (why != m_brokerProblem)
            message(
                QStringLiteral("MQTT broker %1:%2: %3").arg(m_settings.mqtt.host).arg(m_settings.mqtt.port).arg(why));
        m_brokerProblem = why;
        emit stateChanged();
    }
}

void Gateway::publishAll()
{
    // Clearing the states and forcing each unit republishes every unit's state and all its points.
    std::fill(m_unitState.begin(), m_unitState.end(), -1);
    for (int unit = 0; unit < m_map.units; ++unit)
        publishUnit(unit, true);
}

void Gateway::publishUnit(int unit, bool force)
{
    const TStationRec *st = m_rt.model().station();
    if (!m_connection || !st || unit < 0 || unit >= m_map.units || size_t(unit) >= st->units.size())
        return;
    const TFtuRec &u = st->units[size_t(unit)];
    // Units with mark below 1 are not published.
    if (u.mark < 1)
        return;
    const UnitState state = StateOfUnit(u);
    const bool good = state == UnitState::Answering;
    if (force || m_unitState[size_t(unit)] != int(state)) {
        // Every point of the unit is sent because its "quality" follows the unit's state.
        force = true; // the quality of every point changes with it
        m_unitState[size_t(unit)] = int(state);
        publish(m_unitTopics[unit] + QStringLiteral("state"), good ? "answering" : "silent");
    }
    QString time;
    const QString quality = good ? QStringLiteral("good") : QStringLiteral("silent");
    auto send = [&](Published &last, double value, const char *key, bool isState) {
        // A point goes out when forced or when its value or quality differs from what it last
        // sent; points without a topic are skipped.
        if (last.topic.isEmpty() || (!force && last.valid && last.value == value && last.good == good))
            return;
        last.valid = true;
        last.value = value;
        last.good = good;
        // The time is taken once per call, so all points sent together carry the same time.
        if (time.isEmpty())
            time = m_clock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        OrderedJson json;
        // Digital states go out as the integers 0 or 1, analog values as numbers; "time" and
        // "quality" follow.
        if (isState)
            json.add(key, int(value));
        else
            json.add(key, value);
        publish(last.topic, json.add("time", time).add("quality", quality).text());
    };
    for (size_t i = 0; i < m_map.analog.size(); ++i) {
        const GatewayPoint &p = m_map.analog[i];
        if (p.unit == unit)
            send(m_analog[i], u.yc[size_t(p.channel)].value, "value", false);
    }
    for (size_t i = 0; i < m_map.digital.size(); ++i) {
        const GatewayPoint &p = m_map.digital[i];
        if (p.unit == unit)
            send(m_digital[i], u.yx[size_t(p.channel)].state ? 1.0 : 0.0, "state", true);
    }
}

void Gateway::pumpEvents()
{
    if (!m_connection || !m_feed || !m_mqtt)
        return;
    if (!m_eventsPending)
        return;
    const QString topic = topicBase() + QStringLiteral("events");
    // At most kWindow events are unacknowledged at a time; each pass asks the feed for the free
    // room only.
    while (int(m_inFlight.size()) < kWindow) {
        const int room = kWindow - int(m_inFlight.size());
        const std::vector<EventFeed::Event> events = m_feed->next(room);
        // Fewer than asked for: everything recorded so far is on its way.
        m_eventsPending = int(events.size()) == room;
        // Example: with room 5 and 3 events returned, m_eventsPending becomes false, and new
        // events then go out through onEventWritten().
        if (events.empty())
            return;
        for (const EventFeed::Event &e : events) {
            const int number = m_mqtt->publish(topic, e.json, false, true);
            if (number < 0) {
                // The connection is going; its end rewinds the feed.
                return;
            }
            // The broker's message number ties its acknowledgment back to this event's table and
            // index.
            m_inFlight.push_back({e.table, e.index, number, false});
        }
    }
}

void Gateway::onEventWritten(const QString &table, qint64 index, const QString &unit, const QString &point,
                             const QString &change, const QDate &day, const QTime &time)
{
    if (!m_feed)
        return;
    // Caught up with the tables: the new event goes out as the recorder
    // wrote it, with no read of its table.
    if (!m_eventsPending && m_connection && m_mqtt && int(m_inFlight.size()) < kWindow) {
        // takeWritten() also notes the table, so an event that is not next in line is left to the
        // read below.
        if (std::optional<EventFeed::Event> e = m_feed->takeWritten(table, index, unit, point, change, day, time)) {
            const int number = m_mqtt->publish(topicBase() + QStringLiteral("events"), e->json, false, true);
            // No number: the connection is going; its end rewinds the feed.
            if (number >= 0)
                m_inFlight.push_back({e->table, e->index, number, false});
            // Even when publishing failed the feed's read position has moved; the end of the
            // connection rewinds it.
            return;
        }
    } else {
        // Behind, or unable to publish: the table is noted so that next() may reach it, and the
        // event is read from the table.
        m_feed->noteTable(table);
    }
    m_eventsPending = true;
    pumpEvents();
}

void Gateway::onAcknowledged(int connection, const QList<int> &messages)
{
    // Acknowledgments from an earlier connection are ignored, since its window was dropped.
    if (connection != m_connection || !m_feed)
        return;
    for (const int number : messages) {
        for (InFlight &f : m_inFlight) {
            if (f.number == number) {
                f.acknowledged = true;
                break;
            }
        }
    }
    bool moved = false;
    // The cursor moves only over the leading acknowledged run, keeping the order acknowledge()
    // needs. Example: with 7, 8 and 9 in flight, acknowledging 8 moves nothing; acknowledging 7
    // then moves the cursor to 8's event and leaves 9.
    while (!m_inFlight.empty() && m_inFlight.front().acknowledged) {
        m_feed->acknowledge(m_inFlight.front().table, m_inFlight.front().index);
        m_inFlight.pop_front();
        moved = true;
    }
    if (moved) {
        scheduleCursorSave();
        // Freed room in the window lets more events go out.
        pumpEvents();
    }
}

void Gateway::scheduleCursorSave()
{
    // One timer at a time, so acknowledgments within kCursorSaveMs share one write.
    if (m_saveShot >= 0)
        return;
    m_saveShot = m_timers.singleShot(kCursorSaveMs, [this] {
        m_saveShot = -1;
        if (m_feed && !m_feed->save())
            scheduleCursorSave(); // the database refuses for now
        // Sent after every attempt, whether or not the cursor was written.
        emit stateChanged();
    });
}

qint64 Gateway::eventsWaiting() const
{
    // Zero without a feed; otherwise counted from the database on each call.
    return m_feed ? m_feed->waiting() : 0;
}

} // namespace scada
