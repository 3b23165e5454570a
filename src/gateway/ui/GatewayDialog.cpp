/*
 * A non-modal dialog edits the gateway's Modbus server and MQTT settings and shows their live
 * state. load copies the gateway's current settings into the widgets. save reads the widgets back
 * and refuses through the prompt when GatewaySettingsProblems lists any problem or the gateway's
 * Save fails; otherwise it reloads from the gateway. showState runs when the gateway signals a
 * change and once a second, but only while the dialog is visible. RegisterGatewayCommands builds
 * the gateway and adds the menu command that opens one dialog per window, reusing it on later
 * opens.
 */
#include "gateway/ui/GatewayDialog.h"

#include "acquisition/StationRuntime.h"
#include "gateway/Gateway.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace scada {

namespace {

// Gives a widget an object name so it can be found by name.
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QSpinBox *spin(const char *name, int low, int high)
{
    // Values outside the range cannot be entered, so ports stay within 1 to 65535 and the unit id
    // within 0 to 255.
    auto *s = named(new QSpinBox, name);
    s->setRange(low, high);
    return s;
}

} // namespace

GatewayDialog::GatewayDialog(Gateway &gateway, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_gateway(gateway), m_prompt(prompt)
{
    setObjectName(QStringLiteral("GatewayDialog"));
    setWindowTitle(QStringLiteral("Gateway"));
    setModal(false);

    auto *modbus = new QGroupBox(QStringLiteral("Modbus TCP server"));
    auto *mf = new QFormLayout(modbus);
    mf->addRow(m_modbusEnabled = named(new QCheckBox(QStringLiteral("Enabled")), "ModbusEnabled"));
    mf->addRow(QStringLiteral("Address"), m_modbusAddress = named(new QLineEdit, "ModbusAddress"));
    mf->addRow(QStringLiteral("Port"), m_modbusPort = spin("ModbusPort", 1, 65535));
    mf->addRow(QStringLiteral("Unit id"), m_unitId = spin("ModbusUnitId", 0, 255));
    mf->addRow(m_allowWrites = named(new QCheckBox(QStringLiteral("Allow writes")), "ModbusAllowWrites"));
    mf->addRow(QStringLiteral("Allowed clients"), m_allowedClients = named(new QLineEdit, "ModbusAllowedClients"));
    // An empty list admits any client, which the placeholder shows.
    m_allowedClients->setPlaceholderText(QStringLiteral("any"));

    auto *mqtt = new QGroupBox(QStringLiteral("MQTT publishing"));
    auto *qf = new QFormLayout(mqtt);
    qf->addRow(m_mqttEnabled = named(new QCheckBox(QStringLiteral("Enabled")), "MqttEnabled"));
    qf->addRow(QStringLiteral("Host"), m_host = named(new QLineEdit, "MqttHost"));
    qf->addRow(QStringLiteral("Port"), m_mqttPort = spin("MqttPort", 1, 65535));
    qf->addRow(QStringLiteral("Client id"), m_clientId = named(new QLineEdit, "MqttClientId"));
    qf->addRow(QStringLiteral("User name"), m_username = named(new QLineEdit, "MqttUsername"));
    qf->addRow(QStringLiteral("Password"), m_password = named(new QLineEdit, "MqttPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    qf->addRow(m_tls = named(new QCheckBox(QStringLiteral("TLS")), "MqttTls"));
    qf->addRow(QStringLiteral("CA file"), m_caFile = named(new QLineEdit, "MqttCaFile"));
    qf->addRow(QStringLiteral("Topic prefix"), m_topicPrefix = named(new QLineEdit, "MqttTopicPrefix"));

    auto *state = new QGroupBox(QStringLiteral("State"));
    auto *sf = new QFormLayout(state);
    sf->addRow(QStringLiteral("Modbus"), m_modbusState = named(new QLabel, "ModbusState"));
    sf->addRow(QStringLiteral("Broker"), m_brokerState = named(new QLabel, "BrokerState"));
    sf->addRow(QStringLiteral("Events waiting"), m_eventsWaiting = named(new QLabel, "EventsWaiting"));

    auto *buttons = new QDialogButtonBox;
    QPushButton *saveButton = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("SaveButton"));
    QPushButton *closeButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    // Save is wired to clicked rather than to accepted, so saving leaves the dialog open.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // close only hides the dialog, which stays a child of the window and is found again the next
    // time the command runs.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(modbus);
    layout->addWidget(mqtt);
    layout->addWidget(state);
    layout->addWidget(buttons);

    // Updates for a hidden dialog are skipped; load refreshes the state when the dialog is opened
    // again.
    connect(&m_gateway, &Gateway::stateChanged, this, [this] {
        if (isVisible())
            showState();
    });
    // Events are recorded while the dialog is open: the count follows.
    auto *tick = new QTimer(this);
    tick->setInterval(1000);
    connect(tick, &QTimer::timeout, this, [this] {
        if (isVisible())
            showState();
    });
    tick->start();
    load();
}

void GatewayDialog::load()
{
    const GatewaySettings &s = m_gateway.settings();
    m_modbusEnabled->setChecked(s.modbus.enabled);
    m_modbusAddress->setText(s.modbus.address);
    m_modbusPort->setValue(s.modbus.port);
    m_unitId->setValue(s.modbus.unitId);
    m_allowWrites->setChecked(s.modbus.allowWrites);
    // The list is shown comma separated, the same form save() splits again.
    m_allowedClients->setText(s.modbus.allowedClients.join(QStringLiteral(", ")));
    m_mqttEnabled->setChecked(s.mqtt.enabled);
    m_host->setText(s.mqtt.host);
    m_mqttPort->setValue(s.mqtt.port);
    m_clientId->setText(s.mqtt.clientId);
    m_username->setText(s.mqtt.username);
    m_password->setText(s.mqtt.password);
    m_tls->setChecked(s.mqtt.tls);
    m_caFile->setText(s.mqtt.caFile);
    m_topicPrefix->setText(s.mqtt.topicPrefix);
    showState();
}

bool GatewayDialog::save()
{
    // Starts from defaults and fills every field from the widgets, so nothing of the previous
    // settings carries over.
    GatewaySettings s;
    s.modbus.enabled = m_modbusEnabled->isChecked();
    s.modbus.address = m_modbusAddress->text().trimmed();
    s.modbus.port = m_modbusPort->value();
    s.modbus.unitId = m_unitId->value();
    s.modbus.allowWrites = m_allowWrites->isChecked();
    for (const QString &a : m_allowedClients->text().split(u',', Qt::SkipEmptyParts))
        s.modbus.allowedClients << a.trimmed();
    s.mqtt.enabled = m_mqttEnabled->isChecked();
    s.mqtt.host = m_host->text().trimmed();
    s.mqtt.port = m_mqttPort->value();
    s.mqtt.clientId = m_clientId->text().trimmed();
    // User name and password are kept as typed, spaces included, unlike the other text fields.
    s.mqtt.username = m_username->text();
    s.mqtt.password = m_password->text();
    s.mqtt.tls = m_tls->isChecked();
    s.mqtt.caFile = m_caFile->text().trimmed();
    s.mqtt.topicPrefix = m_topicPrefix->text().trimmed();
    const QStringList problems = GatewaySettingsProblems(s);
    if (!problems.isEmpty()) {
        // All problems are shown together, one per line, and nothing is saved.
        m_prompt.notice(problems.join(u'\n'), QStringLiteral("Gateway"));
        return false;
    }
    QString error;
    if (!m_gateway.Save(s, &error)) {
        m_prompt.notice(error, QStringLiteral("Gateway"));
        return false;
    }
    // Reloading shows the settings as the gateway now holds them.
    load();
    return true;
}

void GatewayDialog::showState()
{
    const GatewaySettings &s = m_gateway.settings();
    // Modbus shows off, listening with its client count, or the gateway's reason for not
    // listening.
    if (!s.modbus.enabled)
        m_modbusState->setText(QStringLiteral("off"));
    else if (m_gateway.modbusListening())
        m_modbusState->setText(QStringLiteral("listening on %1:%2, %3 client(s) connected")
                                   .arg(s.modbus.address)
                                   .arg(s.modbus.port)
                                   .arg(m_gateway.modbusClients()));
    else
        m_modbusState->setText(m_gateway.modbusProblem());
    if (!s.mqtt.enabled)
        m_brokerState->setText(QStringLiteral("off"));
    else if (m_gateway.brokerConnected())
        m_brokerState->setText(QStringLiteral("connected to %1:%2").arg(s.mqtt.host).arg(s.mqtt.port));
    else
        m_brokerState->setText(m_gateway.brokerProblem().isEmpty()
                                   ? QStringLiteral("connecting to %1:%2").arg(s.mqtt.host).arg(s.mqtt.port)
                                   : QStringLiteral("not connected: %1").arg(m_gateway.brokerProblem()));
    // The count of waiting events is shown only while MQTT is enabled; otherwise a dash.
    m_eventsWaiting->setText(s.mqtt.enabled ? QString::number(m_gateway.eventsWaiting()) : QStringLiteral("-"));
}

Gateway *RegisterGatewayCommands(QAction *command, QMenu *tools, const QString &programDir, StationRuntime &runtime,
                                 Database *db, Recorder *recorder, RemoteControl *control, TimerService &timers,
                                 Clock &clock, Prompt &prompt, QWidget *window)
{
    // The gateway goes with the runtime, before the database and the timers.
    auto *gateway = new Gateway(programDir, runtime, db, recorder, control, timers, clock, &runtime);
    tools->addAction(command);
    QObject::connect(command, &QAction::triggered, window, [gateway, &prompt, window] {
        // The dialog is looked up by its object name, so each window gets one dialog that is
        // reused.
        auto *dialog = window->findChild<GatewayDialog *>(QStringLiteral("GatewayDialog"));
        if (!dialog)
            dialog = new GatewayDialog(*gateway, prompt, window);
        // Loading on every open discards edits left unsaved when the dialog was closed.
        dialog->load();
        dialog->show();
        dialog->raise();
    });
    return gateway;
}

} // namespace scada
