#pragma once
// The station's live data for other systems, as Gateway.ini turns them on:
// the Modbus TCP server (ModbusGateway) and MQTT publishing (MqttLink) of
// the station status, unit states, analog and digital values (retained) and
// the recorded events (EventFeed, at least once, in order, behind a cursor
// in the database). It follows the runtime through its signals: a refreshed
// or silent unit publishes what changed, a recorded event is published from
// its daily table, a new point model rebuilds the map. Nothing here waits
// for the network: the broker is served on MqttLink's thread, Modbus
// requests are answered from the model on the event loop.

#include "gateway/EventFeed.h"
#include "gateway/GatewayConfig.h"
#include "gateway/GatewayMap.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace scada {

class Clock;
class Database;
class ModbusGateway;
class MqttLink;
class Recorder;
class RemoteControl;
class StationRuntime;
class TimerService;

class Gateway : public QObject {
    Q_OBJECT
public:
    // Events handed to the broker and not yet acknowledged, at most.
    static constexpr int kWindow = 50;
    // The cursor is written at most this often while events are acknowledged.
    static constexpr int kCursorSaveMs = 500;

    // db, recorder and control may be null (no events, no coil writes).
    Gateway(const QString &programDir, StationRuntime &runtime, Database *db, Recorder *recorder,
            RemoteControl *control, TimerService &timers, Clock &clock, QObject *parent = nullptr);
    ~Gateway() override;

    // Reads Gateway.ini and (re)starts the sides it turns on; each bad value
    // and each side that cannot start is one message-list line. Called by
    // itself with the first point model the runtime loads.
    void Start();
    // Stops both sides (the broker publishes the will).
    void Stop();
    // Writes the settings to Gateway.ini and starts again with them; false
    // with why in *error when the file cannot be written.
    bool Save(const GatewaySettings &settings, QString *error);

    const GatewaySettings &settings() const { return m_settings; }
    const GatewayMap &map() const { return m_map; }
    // The live state the dialog shows.
    bool modbusListening() const;
    int modbusClients() const;
    QString modbusProblem() const { return m_modbusProblem; }
    bool brokerConnected() const { return m_connection != 0; }
    QString brokerProblem() const { return m_brokerProblem; }
    qint64 eventsWaiting() const;
    ModbusGateway *modbus() const { return m_modbus.get(); }

signals:
    void stateChanged();

private:
    void modelChanged();
    void startModbus();
    void startMqtt();
    void message(const QString &text);
    QString topicBase() const;
    void publishAll();
    void publishUnit(int unit, bool force);
    void publish(const QString &topic, const QByteArray &payload);
    void onConnected(int connection);
    void onLost(int connection, const QString &why);
    void onEventWritten(const QString &table, qint64 index, const QString &unit, const QString &point,
                        const QString &change, const QDate &day, const QTime &time);
    void onAcknowledged(int connection, const QList<int> &messages);
    void pumpEvents();
    void scheduleCursorSave();

    QString m_programDir;
    StationRuntime &m_rt;
    Database *m_db;
    Recorder *m_recorder;
    RemoteControl *m_control;
    TimerService &m_timers;
    Clock &m_clock;
    bool m_started = false;
    GatewaySettings m_settings;
    GatewayMap m_map;

    std::unique_ptr<ModbusGateway> m_modbus;
    QString m_modbusProblem;
    QSet<QString> m_refusedClients;

    std::unique_ptr<MqttLink> m_mqtt;
    std::unique_ptr<EventFeed> m_feed;
    int m_connection = 0; // the broker connection that is up, 0 = none
    QString m_brokerProblem;
    struct InFlight {
        QString table;
        qint64 index = 0;
        int number = 0; // MqttLink's number of the message
        bool acknowledged = false;
    };
    std::deque<InFlight> m_inFlight;
    int m_saveShot = -1;
    // What was published last, to publish changes only.
    struct Published {
        QString topic; // empty: not published (not that kind of point)
        bool valid = false;
        double value = 0;
        bool good = false;
    };
    std::vector<Published> m_analog;  // by map.analog position
    std::vector<Published> m_digital; // by map.digital position
    std::vector<int> m_unitState;     // by unit position, -1 = not yet
    QStringList m_unitTopics;         // by unit position
    // Events may be waiting beyond the last ones handed to the broker.
    bool m_eventsPending = true;
};

} // namespace scada
