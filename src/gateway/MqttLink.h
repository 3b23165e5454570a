#pragma once
// The connection to an MQTT broker (libmosquitto), QoS 1 publishing with a
// retained last will, TLS and user name/password when set.
//
// The network runs on a thread of its own: name resolution, the TCP and TLS
// handshakes, keep-alive and the socket's send buffer can take seconds on a
// bad network, and none of that may hold the poll or the recorder on the
// event loop. The thread owns one libmosquitto client per connection; a
// lost connection ends that client and, after a pause that grows to
// kMaxRetryMs, the next connection starts with a fresh one, so no message
// is resent behind the caller's back: the caller republishes what was not
// acknowledged. Results reach the event loop as queued signals carrying the
// connection's number, so that late results of an ended connection are told
// apart.
//
// publish() only queues the message for the thread, which hands it to
// libmosquitto at its next turn (within kTurnMs): the event loop pays for a
// copy and a lock, not for the library's queue or the socket. Only
// messages the caller tracks (the events) come back as acknowledgements,
// gathered per turn into one signal.

#include "gateway/GatewayConfig.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class QThread;
struct mosquitto;

namespace scada {

class MqttLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kKeepAliveS = 30;
    static constexpr int kFirstRetryMs = 500;
    static constexpr int kMaxRetryMs = 30000;
    static constexpr int kTurnMs = 20;

    explicit MqttLink(QObject *parent = nullptr);
    ~MqttLink() override;

    // Starts connecting (and reconnecting) in the background; the will is
    // willPayload on willTopic, retained. false with why in *error when the
    // settings cannot be used.
    bool start(const MqttSettings &settings, const QString &clientId, const QString &willTopic,
               const QByteArray &willPayload, QString *error);
    // Ends the connection without a disconnect packet, so that the broker
    // publishes the will.
    void stop();
    bool running() const { return m_thread != nullptr; }

    // Queues one QoS 1 message on the current connection. With track, its
    // number for acknowledged() (above 0), otherwise 0; -1 when there is no
    // connection.
    int publish(const QString &topic, const QByteArray &payload, bool retain, bool track = false);

signals:
    // The broker accepted connection number `connection`.
    void connected(int connection);
    // The connection ended (or could not be made): why.
    void connectionLost(int connection, const QString &why);
    // The broker acknowledged these tracked messages of the connection.
    void acknowledged(int connection, const QList<int> &messages);

private:
    void run();
    bool waitOrStop(int ms);
    void sendQueued(struct mosquitto *m);
    struct mosquitto *makeClient(int connection);
    static void onConnect(struct mosquitto *, void *self, int rc);
    static void onPublish(struct mosquitto *, void *self, int mid);

    MqttSettings m_settings;
    QByteArray m_clientId;
    QByteArray m_willTopic;
    QByteArray m_willPayload;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    QMutex m_mutex; // guards m_client and m_connected against the thread
    QWaitCondition m_wake;
    struct mosquitto *m_client = nullptr;
    int m_connection = 0;
    bool m_connected = false;
    struct Outgoing {
        QByteArray topic;
        QByteArray payload;
        bool retain = false;
        int number = 0; // 0: not tracked
    };
    std::vector<Outgoing> m_queue; // for the thread's next turn
    int m_nextNumber = 0;
    // The thread's own: tracked numbers by libmosquitto's message id, and
    // those acknowledged during the current turn.
    QHash<int, int> m_numbers;
    QList<int> m_acknowledged;
    std::atomic<bool> m_refused{false};
    QString m_refusal;
};

} // namespace scada
