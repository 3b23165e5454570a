/*
 * Turns Gateway.ini text into GatewaySettings and back. ParseGatewayConfig reads the [Modbus] and
 * [Mqtt] sections with one SectionReader each. Each reader keeps only the first bad value of its
 * section, and any bad value switches that side off and adds one problem line. LoadGatewayConfig
 * and SaveGatewayConfig add file access and owner-only permissions. GatewaySettingsProblems runs
 * settings through putSettings and the same parser.
 */
#include "gateway/GatewayConfig.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSaveFile>

namespace scada {

namespace {

// Owner read and write, applied to any file holding an MQTT password, both on load and on save.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Reads the values of one section and notes the first bad one.
class SectionReader {
public:
    SectionReader(const IniFile &ini, const char *section) : m_ini(ini), m_section(QString::fromLatin1(section)) {}

    QString text(const char *key, const QString &def) const
    {
        // An absent key gives the default; a key that is present but empty gives empty text.
        return m_ini.contains(m_section, QString::fromLatin1(key)) ? m_ini.value(m_section, QString::fromLatin1(key))
                                                                   : def;
    }
    bool flag(const char *key, bool def)
    {
        // Only "1" is on. "0" and empty are off without a note; anything else, such as "yes", is
        // noted and also reads as off, not as the default.
        const QString v = text(key, def ? QStringLiteral("1") : QStringLiteral("0"));
        if (v == QLatin1String("1"))
            return true;
        if (v != QLatin1String("0") && v != QString())
            bad(key, v, QStringLiteral("is not 0 or 1"));
        return false;
    }
    int number(const char *key, int def, int low, int high)
    {
        const QString v = text(key, QString::number(def));
        bool ok = false;
        const int n = v.toInt(&ok);
        // A non-number or a value outside low..high is noted and the default kept; for example
        // Port=70000 gives 502.
        if (!ok || n < low || n > high) {
            bad(key, v, QStringLiteral("is not a number from %1 to %2").arg(low).arg(high));
            return def;
        }
        return n;
    }
    void bad(const char *key, const QString &value, const QString &why)
    {
        // Only the first bad value of a section is named.
        if (m_problem.isEmpty())
            m_problem =
                QStringLiteral("Gateway.ini: [%1] %2=%3 %4").arg(m_section, QString::fromLatin1(key), value, why);
    }
    const QString &problem() const { return m_problem; }

private:
    const IniFile &m_ini;
    QString m_section;
    QString m_problem;
};

bool isAddress(const QString &text)
{
    return !QHostAddress(text).isNull();
}

ModbusSettings readModbus(const IniFile &ini, QStringList &problems)
{
    ModbusSettings s;
    SectionReader r(ini, "Modbus");
    s.enabled = r.flag("Enabled", false);
    s.address = r.text("Address", s.address);
    // Checked after reading, so a missing key leaves the default address, which parses.
    if (!isAddress(s.address))
        r.bad("Address", s.address, QStringLiteral("is not an IP address"));
    s.port = r.number("Port", s.port, 1, 65535);
    s.unitId = r.number("UnitId", s.unitId, 0, 255);
    s.allowWrites = r.flag("AllowWrites", false);
    const QString clients = r.text("AllowedClients", {});
    // Empty entries are skipped. Good entries are stored in QHostAddress's text form, and a bad
    // one is only noted.
    for (const QString &part : clients.split(u',', Qt::SkipEmptyParts)) {
        const QString a = part.trimmed();
        if (!isAddress(a))
            r.bad("AllowedClients", clients, QStringLiteral("holds \"%1\", which is not an IP address").arg(a));
        else
            s.allowedClients << QHostAddress(a).toString();
    }
    // Any noted value switches the whole side off, while the values read so far are still
    // returned.
    if (!r.problem().isEmpty()) {
        problems << r.problem() + QStringLiteral("; the Modbus server stays off");
        s.enabled = false;
    }
    return s;
}

MqttSettings readMqtt(const IniFile &ini, QStringList &problems)
{
    MqttSettings s;
    SectionReader r(ini, "Mqtt");
    s.enabled = r.flag("Enabled", false);
    s.host = r.text("Host", s.host);
    if (s.host.isEmpty() || s.host.contains(u' '))
        r.bad("Host", s.host, QStringLiteral("is not a host name or address"));
    s.port = r.number("Port", s.port, 1, 65535);
    s.clientId = r.text("ClientId", {});
    // The limit counts UTF-8 bytes, 230, not characters; an empty id passes.
    if (s.clientId.toUtf8().size() > 23 * 10)
        r.bad("ClientId", s.clientId, QStringLiteral("is too long"));
    s.username = r.text("Username", {});
    s.password = r.text("Password", {});
    s.tls = r.flag("Tls", false);
    s.caFile = r.text("CaFile", {});
    // The CA file is checked only when TLS is on and a path is given.
    if (s.tls && !s.caFile.isEmpty() && !QFileInfo(s.caFile).isFile())
        r.bad("CaFile", s.caFile, QStringLiteral("is not a file"));
    s.topicPrefix = r.text("TopicPrefix", s.topicPrefix);
    // Topics are built as prefix/station/..., so a wildcard or a slash at either end would break
    // them or add an empty level.
    if (s.topicPrefix.isEmpty() || s.topicPrefix.contains(u'+') || s.topicPrefix.contains(u'#') ||
        s.topicPrefix.startsWith(u'/') || s.topicPrefix.endsWith(u'/'))
        r.bad("TopicPrefix", s.topicPrefix, QStringLiteral("is not a topic prefix"));
    if (!r.problem().isEmpty()) {
        problems << r.problem() + QStringLiteral("; MQTT publishing stays off");
        s.enabled = false;
    }
    return s;
}

} // namespace

QString GatewayConfigPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Gateway.ini"));
}

GatewayConfigResult ParseGatewayConfig(const QByteArray &text)
{
    IniFile ini;
    ini.parse(text);
    GatewayConfigResult r;
    r.settings.modbus = readModbus(ini, r.problems);
    r.settings.mqtt = readMqtt(ini, r.problems);
    return r;
}

GatewayConfigResult LoadGatewayConfig(const QString &programDir)
{
    QFile f(GatewayConfigPath(programDir));
    // An absent or unreadable file gives both sides off and no problem line.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    GatewayConfigResult r = ParseGatewayConfig(f.readAll());
    // A password is for the station's owner only, whoever wrote the file.
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only a file with a password loses its group and other bits.
    if (!r.settings.mqtt.password.isEmpty() && (f.permissions() & others))
        f.setPermissions(kOwnerOnly);
    return r;
}

namespace {

void putSettings(IniFile &ini, const GatewaySettings &s)
{
    auto put = [&ini](const char *section, const char *key, const QString &value) {
        ini.setValue(QString::fromLatin1(section), QString::fromLatin1(key), value);
    };
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    put("Modbus", "Enabled", flag(s.modbus.enabled));
    put("Modbus", "Address", s.modbus.address);
    put("Modbus", "Port", QString::number(s.modbus.port));
    put("Modbus", "UnitId", QString::number(s.modbus.unitId));
    put("Modbus", "AllowWrites", flag(s.modbus.allowWrites));
    put("Modbus", "AllowedClients", s.modbus.allowedClients.join(u','));
    put("Mqtt", "Enabled", flag(s.mqtt.enabled));
    put("Mqtt", "Host", s.mqtt.host);
    put("Mqtt", "Port", QString::number(s.mqtt.port));
    put("Mqtt", "ClientId", s.mqtt.clientId);
    put("Mqtt", "Username", s.mqtt.username);
    put("Mqtt", "Password", s.mqtt.password);
    put("Mqtt", "Tls", flag(s.mqtt.tls));
    put("Mqtt", "CaFile", s.mqtt.caFile);
    put("Mqtt", "TopicPrefix", s.mqtt.topicPrefix);
}

} // namespace

QStringList GatewaySettingsProblems(const GatewaySettings &settings)
{
    IniFile ini;
    putSettings(ini, settings);
    // Reparsing the written text checks the settings with the rules of loading. For example, Mqtt
    // port 0 gives "Gateway.ini: [Mqtt] Port=0 is not a number from 1 to 65535; MQTT publishing
    // stays off".
    return ParseGatewayConfig(ini.serialise()).problems;
}

bool SaveGatewayConfig(const QString &programDir, const GatewaySettings &s, QString *error)
{
    const QString path = GatewayConfigPath(programDir);
    IniFile ini;
    // Loading first keeps the file's other keys through the save.
    ini.load(path);
    putSettings(ini, s);

    QSaveFile f(path);
    const bool secret = !s.mqtt.password.isEmpty();
    // With a password, the permissions are narrowed before any text is written. If opening or
    // narrowing fails, the old file is left as it was.
    if (!f.open(QIODevice::WriteOnly) || (secret && !f.setPermissions(kOwnerOnly))) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString());
        return false;
    }
    f.write(ini.serialise());
    // The file is replaced only when commit succeeds.
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("%1 cannot be written: %2").arg(path, f.errorString());
        return false;
    }
    // The final path is narrowed again once committed.
    if (secret)
        QFile::setPermissions(path, kOwnerOnly);
    return true;
}

} // namespace scada
