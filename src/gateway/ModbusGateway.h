#pragma once
// The Modbus TCP server of the gateway (Qt Serial Bus, on the event loop):
// reads are answered from the point model at the moment of the request
// under the fixed map of GatewayMap; a coil write runs the operator's
// switch only when writes are allowed, otherwise it gets exception 1.
// Addresses outside the map get exception 2. A client whose address is not
// in the allowed list is disconnected as soon as it connects.

#include "gateway/GatewayConfig.h"
#include "gateway/GatewayMap.h"

#include <QHash>
#include <QHostAddress>
#include <QModbusTcpServer>

#include <functional>

class QTcpSocket;

namespace scada {

class ModbusGateway : public QModbusTcpServer {
    Q_OBJECT
public:
    // Runs a coil write: position in map.digital, the wanted state and the
    // client's address; false when the switch cannot be started.
    using SwitchFn = std::function<bool(const GatewayPoint &point, bool on, const QString &client)>;

    ModbusGateway(const PointModel &model, QObject *parent = nullptr);
    ~ModbusGateway() override;

    // Listens with the settings; false with why in *error.
    bool start(const ModbusSettings &settings, QString *error);
    void stop();
    // The write and client rules without listening (start() sets them too).
    void setSettings(const ModbusSettings &settings) { m_settings = settings; }
    // The map changes with the point model.
    void setMap(GatewayMap map) { m_map = std::move(map); }
    const GatewayMap &map() const { return m_map; }
    void setSwitch(SwitchFn fn) { m_switch = std::move(fn); }
    int clientCount() const { return int(m_clients.size()); }

    // The answer to one request PDU (public for the benchmark and tests of
    // the map without a socket).
    QModbusResponse answer(const QModbusPdu &request);

signals:
    void clientsChanged(int count);
    // A client that is not allowed was turned away.
    void clientRefused(const QString &address);

protected:
    QModbusResponse processRequest(const QModbusPdu &request) override;

private:
    // The server owns its connection observer and deletes it.
    struct Observer : QModbusTcpConnectionObserver {
        ModbusGateway *server;
        explicit Observer(ModbusGateway *s) : server(s) {}
        bool acceptNewConnection(QTcpSocket *client) override { return server->acceptNewConnection(client); }
    };
    bool acceptNewConnection(QTcpSocket *client);
    QModbusResponse readBits(const QModbusPdu &request, bool coils) const;
    QModbusResponse readInputRegisters(const QModbusPdu &request) const;
    QModbusResponse writeCoils(const QModbusPdu &request);
    quint16 inputRegister(int address) const;
    bool bit(int address) const;

    const PointModel &m_model;
    GatewayMap m_map;
    ModbusSettings m_settings;
    SwitchFn m_switch;
    QHash<QTcpSocket *, QString> m_clients;
    QString m_requester; // the client whose request is being answered
};

} // namespace scada
