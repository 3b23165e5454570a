#pragma once
// Gateway.ini of a plant: what the station offers other systems, a Modbus
// TCP server and MQTT publishing, both off unless the file turns them on.
// A bad value is named in one line and only its side stays off. A file that
// holds a password is kept readable by its owner only.

#include <QString>
#include <QStringList>

namespace scada {

struct ModbusSettings {
    bool enabled = false;
    QString address = QStringLiteral("127.0.0.1");
    int port = 502;
    int unitId = 1;
    bool allowWrites = false;
    QStringList allowedClients; // addresses; empty = any
};

struct MqttSettings {
    bool enabled = false;
    QString host = QStringLiteral("127.0.0.1");
    int port = 1883;
    QString clientId; // empty: "scada-" + station name
    QString username;
    QString password;
    bool tls = false;
    QString caFile;
    QString topicPrefix = QStringLiteral("scada");
};

struct GatewaySettings {
    ModbusSettings modbus;
    MqttSettings mqtt;
};

struct GatewayConfigResult {
    GatewaySettings settings;
    // One line per bad value ("Gateway.ini: [Modbus] Port=x is not a port
    // number"); the side with a bad value has enabled false.
    QStringList problems;
};

QString GatewayConfigPath(const QString &programDir);
// Reads Gateway.ini of the plant; a missing file gives both sides off.
GatewayConfigResult LoadGatewayConfig(const QString &programDir);
// Parses the text of a Gateway.ini (code page 936).
GatewayConfigResult ParseGatewayConfig(const QByteArray &text);
// The lines LoadGatewayConfig would give for these settings once written.
QStringList GatewaySettingsProblems(const GatewaySettings &settings);
// Writes the keys of both sections (other keys of the file stay); 0600 when
// a password is set. false with why in *error when it cannot be written.
bool SaveGatewayConfig(const QString &programDir, const GatewaySettings &settings, QString *error = nullptr);

} // namespace scada
