#pragma once
// The "Gateway" dialog (Tools menu, Manager only): the keys of Gateway.ini
// for the Modbus server and MQTT publishing, "Save" to write them and start
// again with them, and the live state (Modbus clients, the broker connection
// or its last error, events waiting to be published). It is not modal: the
// station polls and records while it is open.

#include <QDialog>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;

namespace scada {

class Clock;
class Database;
class Gateway;
class Prompt;
class Recorder;
class RemoteControl;
class StationRuntime;
class TimerService;

class GatewayDialog : public QDialog {
    Q_OBJECT
public:
    GatewayDialog(Gateway &gateway, Prompt &prompt, QWidget *parent = nullptr);

    // Fills the fields from the gateway's settings and shows the state.
    void load();
    // Checks and writes the fields; false (with a notice) when a value is bad
    // or the file cannot be written.
    bool save();
    void showState();

private:
    Gateway &m_gateway;
    Prompt &m_prompt;
    QCheckBox *m_modbusEnabled;
    QLineEdit *m_modbusAddress;
    QSpinBox *m_modbusPort;
    QSpinBox *m_unitId;
    QCheckBox *m_allowWrites;
    QLineEdit *m_allowedClients;
    QCheckBox *m_mqttEnabled;
    QLineEdit *m_host;
    QSpinBox *m_mqttPort;
    QLineEdit *m_clientId;
    QLineEdit *m_username;
    QLineEdit *m_password;
    QCheckBox *m_tls;
    QLineEdit *m_caFile;
    QLineEdit *m_topicPrefix;
    QLabel *m_modbusState;
    QLabel *m_brokerState;
    QLabel *m_eventsWaiting;
};

// Makes the plant's gateway (it starts with the first point model the
// runtime loads) and puts command (the main window's "ToolsGatewayCmd",
// "Gateway") at the end of the Tools menu, where it opens the dialog (a
// child of window). The gateway is a child of the runtime and goes with it.
Gateway *RegisterGatewayCommands(QAction *command, QMenu *tools, const QString &programDir, StationRuntime &runtime,
                                 Database *db, Recorder *recorder, RemoteControl *control, TimerService &timers,
                                 Clock &clock, Prompt &prompt, QWidget *window);

} // namespace scada
