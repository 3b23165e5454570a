/*
 * Runs one MQTT client per connection on a worker thread, reconnecting after a growing pause.
 * start copies the settings into members the thread reads and launches run(). publish() appends to
 * m_queue under m_mutex, and each turn of run() hands that queue to libmosquitto, polls the socket
 * and forwards acknowledgements of tracked messages. The libmosquitto callbacks run on the worker
 * thread inside mosquitto_loop, and every result reaches the object's own thread as a queued
 * signal tagged with the connection number.
 */
#include "gateway/MqttLink.h"

#include "platform/Descriptors.h"

#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <mosquitto.h>

#include <algorithm>
#include <mutex>

namespace scada {

namespace {

void initLibrary()
{
    static std::once_flag once;
    // call_once initialises the library once however many links are built.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int rc)
{
    // For MOSQ_ERR_ERRNO the reason is in errno rather than in the library's own text.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(errno));
    return QString::fromLocal8Bit(mosquitto_strerror(rc));
}

} // namespace

MqttLink::MqttLink(QObject *parent) : QObject(parent)
{
    initLibrary();
}

MqttLink::~MqttLink()
{
    stop();
}

bool MqttLink::start(const MqttSettings &settings, const QString &clientId, const QString &willTopic,
                     const QByteArray &willPayload, QString *error)
{
    stop();
    // Only a named CA file that does not exist is refused here; other failures show up later
    // through connectionLost.
    if (settings.tls && !settings.caFile.isEmpty() && !QFile::exists(settings.caFile)) {
        if (error)
            *error = QStringLiteral("%1 is not found").arg(settings.caFile);
        return false;
    }
    m_settings = settings;
    m_clientId = clientId.toUtf8();
    m_willTopic = willTopic.toUtf8();
    m_willPayload = willPayload;
    m_stop = false;
    // m_stop is cleared before the thread starts, so the loop in run() does not end at once.
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("MqttLink"));
    m_thread->start();
    return true;
}

void MqttLink::stop()
{
    if (!m_thread)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        // Setting the flag under the mutex together with the wake means the thread either sees the
        // flag before waiting in waitOrStop or is woken from the wait.
        m_wake.wakeAll();
    }
    // The thread looks at the stop flag at least every 100 ms.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

int MqttLink::publish(const QString &topic, const QByteArray &payload, bool retain, bool track)
{
    QMutexLocker lock(&m_mutex);
    // Without a connection the message is not queued at all; the caller publishes again after
    // connected().
    if (!m_client || !m_connected)
        return -1;
    // Tracked numbers count up from 1 across connections, leaving 0 for untracked messages.
    const int number = track ? ++m_nextNumber : 0;
    m_queue.push_back({topic.toUtf8(), payload, retain, number});
    return number;
}

void MqttLink::sendQueued(struct mosquitto *m)
{
    std::vector<Outgoing> queue;
    {
        QMutexLocker lock(&m_mutex);
        // Swapping under the lock keeps the library calls outside it, so publish() never waits on
        // the socket.
        queue.swap(m_queue);
    }
    for (const Outgoing &o : queue) {
        int mid = 0;
        if (mosquitto_publish(m, &mid, o.topic.constData(), int(o.payload.size()), o.payload.constData(), 1,
                              o.retain) == MOSQ_ERR_SUCCESS &&
            o.number > 0)
            m_numbers.insert(mid, o.number);
    }
}

struct mosquitto *MqttLink::makeClient(int connection)
{
    // The last argument makes this object the user data that the static callbacks cast back.
    struct mosquitto *m = mosquitto_new(m_clientId.constData(), true, this);
    if (!m)
        return nullptr;
    Q_UNUSED(connection);
    mosquitto_threaded_set(m, true);
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // 0 lifts libmosquitto's limit on messages awaiting acknowledgement.
    mosquitto_max_inflight_messages_set(m, 0);
    mosquitto_will_set(m, m_willTopic.constData(), int(m_willPayload.size()), m_willPayload.constData(), 1, true);
    if (!m_settings.username.isEmpty()) {
        const QByteArray user = m_settings.username.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        mosquitto_username_pw_set(m, user.constData(), m_settings.password.isEmpty() ? nullptr : password.constData());
    }
    if (m_settings.tls) {
        if (m_settings.caFile.isEmpty()) {
            // With TLS but no CA file, the system's certificate store is used.
            mosquitto_int_option(m, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            const QByteArray ca = QFile::encodeName(m_settings.caFile);
            mosquitto_tls_set(m, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    mosquitto_connect_callback_set(m, &MqttLink::onConnect);
    mosquitto_publish_callback_set(m, &MqttLink::onPublish);
    return m;
}

void MqttLink::onConnect(struct mosquitto *, void *self, int rc)
{
    auto *link = static_cast<MqttLink *>(self);
    if (rc != 0) {
        // A refused CONNACK ends the inner loop of run() through m_refused, and its text becomes
        // the reason given to connectionLost.
        link->m_refusal = QString::fromLocal8Bit(mosquitto_connack_string(rc));
        link->m_refused = true;
        return;
    }
    int connection = 0;
    {
        QMutexLocker lock(&link->m_mutex);
        link->m_connected = true;
        connection = link->m_connection;
    }
    QMetaObject::invokeMethod(
        link, [link, connection] { emit link->connected(connection); }, Qt::QueuedConnection);
}

void MqttLink::onPublish(struct mosquitto *, void *self, int mid)
{
    auto *link = static_cast<MqttLink *>(self);
    // Runs when the broker acknowledges a QoS 1 message; ids of untracked messages are not in
    // m_numbers and are ignored.
    const auto found = link->m_numbers.constFind(mid);
    if (found != link->m_numbers.constEnd()) {
        link->m_acknowledged << *found;
        link->m_numbers.erase(found);
    }
}

bool MqttLink::waitOrStop(int ms)
{
    QMutexLocker lock(&m_mutex);
    if (!m_stop)
        m_wake.wait(&m_mutex, ms);
    return !m_stop;
}

void MqttLink::run()
{
    // The pause doubles after each ended connection up to kMaxRetryMs: 500, 1000, 2000 ms and so
    // on to 30000. Once the broker accepts a connection it drops back to 500.
    int retryMs = kFirstRetryMs;
    const QByteArray host = m_settings.host.toUtf8();
    while (!m_stop) {
        int connection = 0;
        struct mosquitto *m = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            connection = ++m_connection;
            m_connected = false;
            // Set under the lock, since publish() reads m_client and m_connected from the other
            // thread.
            m = m_client = makeClient(connection);
        }
        m_refused = false;
        QString why;
        if (!m) {
            why = QStringLiteral("out of memory");
        } else {
            int rc = mosquitto_connect_async(m, host.constData(), m_settings.port, kKeepAliveS);
            // Close-on-exec keeps the broker socket out of processes the program starts.
            SetCloseOnExec(mosquitto_socket(m));
            bool wasConnected = false;
            while (rc == MOSQ_ERR_SUCCESS && !m_stop && !m_refused) {
                sendQueued(m);
                rc = mosquitto_loop(m, kTurnMs, 1);
                if (!m_acknowledged.isEmpty()) {
                    QMetaObject::invokeMethod(
                        this, [this, connection, acked = m_acknowledged] { emit acknowledged(connection, acked); },
                        Qt::QueuedConnection);
                    m_acknowledged.clear();
                }
                QMutexLocker lock(&m_mutex);
                if (m_connected && !wasConnected) {
                    wasConnected = true;
                    retryMs = kFirstRetryMs;
                }
            }
            // The reason is the broker's refusal, the stop, or the text of the error that ended
            // the loop.
            why = m_refused ? m_refusal : m_stop ? QStringLiteral("stopped") : errorText(rc);
        }
        {
            QMutexLocker lock(&m_mutex);
            m_connected = false;
            m_client = nullptr;
            m_queue.clear(); // the caller publishes again on the next connection
        }
        m_numbers.clear();
        m_acknowledged.clear();
        // No disconnect packet: the broker publishes the will.
        if (m)
            mosquitto_destroy(m);
        QMetaObject::invokeMethod(
            this, [this, connection, why] { emit connectionLost(connection, why); }, Qt::QueuedConnection);
        if (!waitOrStop(retryMs))
            break;
        retryMs = std::min(retryMs * 2, kMaxRetryMs);
    }
}

} // namespace scada
