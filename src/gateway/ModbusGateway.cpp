/*
 * Serves Modbus TCP reads and coil writes from the live point model through the GatewayMap. A
 * request arrives through processRequest or the public answer. answer sends it by function code to
 * a handler that checks the PDU and every address against the map, then builds the reply from
 * bit() and inputRegister() at that moment. The connection observer filters clients by address and
 * records each accepted one in m_clients. A readyRead hook notes which client sent the current
 * request, so a coil write can pass that client to the switch callback.
 */
#include "gateway/ModbusGateway.h"

#include <QTcpSocket>
#include <QUrl>
#include <QVariant>

#include <bit>
#include <cstring>

namespace scada {

namespace {

constexpr quint16 kMaxRegisters = 125; // per read, as the protocol allows
// Limit on coils or inputs per read: 2000 bits fill 250 data bytes.
constexpr quint16 kMaxBits = 2000;
// Limit on coils per write: 1968 bits take 246 data bytes, keeping the request within one PDU.
constexpr quint16 kMaxWriteBits = 1968;

QModbusExceptionResponse refuse(const QModbusPdu &request, QModbusExceptionResponse::ExceptionCode code)
{
    return QModbusExceptionResponse(request.functionCode(), code);
}

} // namespace

ModbusGateway::ModbusGateway(const PointModel &model, QObject *parent) : QModbusTcpServer(parent), m_model(model)
{
    installConnectionObserver(new Observer(this));
    // Both this and the socket's destroyed handler remove the client. QHash::remove returns how
    // many entries it dropped, so clientsChanged is emitted only by whichever runs first.
    connect(this, &QModbusTcpServer::modbusClientDisconnected, this, [this](QTcpSocket *client) {
        if (m_clients.remove(client))
            emit clientsChanged(clientCount());
    });
}

ModbusGateway::~ModbusGateway()
{
    stop();
}

bool ModbusGateway::start(const ModbusSettings &settings, QString *error)
{
    // Stopping first drops the previous listener and its clients, so start also restarts with new
    // settings.
    stop();
    m_settings = settings;
    setConnectionParameter(QModbusDevice::NetworkAddressParameter, settings.address);
    setConnectionParameter(QModbusDevice::NetworkPortParameter, settings.port);
    setServerAddress(settings.unitId);
    if (!connectDevice()) {
        if (error)
            *error = errorString();
        return false;
    }
    return true;
}

void ModbusGateway::stop()
{
    // The count of 0 is emitted only when clients were recorded, so a stop while idle emits
    // nothing.
    if (state() != QModbusDevice::UnconnectedState)
        disconnectDevice();
    if (!m_clients.isEmpty()) {
        m_clients.clear();
        emit clientsChanged(0);
    }
}

bool ModbusGateway::acceptNewConnection(QTcpSocket *client)
{
    const QHostAddress peer(client->peerAddress().toIPv4Address() ? QHostAddress(client->peerAddress().toIPv4Address())
                                                                  : client->peerAddress());
    const QString address = peer.toString();
    // An empty allowed list admits every client; otherwise the address text must match an entry
    // exactly.
    if (!m_settings.allowedClients.isEmpty() && !m_settings.allowedClients.contains(address)) {
        emit clientRefused(address);
        return false; // the server closes the connection at once
    }
    // Connected ahead of the server's own reader, so that the requests it
    // answers next are known to come from this client.
    connect(client, &QTcpSocket::readyRead, this, [this, address] { m_requester = address; });
    connect(client, &QObject::destroyed, this, [this, client] {
        if (m_clients.remove(client))
            emit clientsChanged(clientCount());
    });
    m_clients.insert(client, address);
    emit clientsChanged(clientCount());
    return true;
}

QModbusResponse ModbusGateway::processRequest(const QModbusPdu &request)
{
    return answer(request);
}

QModbusResponse ModbusGateway::answer(const QModbusPdu &request)
{
    switch (request.functionCode()) {
    case QModbusPdu::ReadCoils:
        return readBits(request, true);
    case QModbusPdu::ReadDiscreteInputs:
        return readBits(request, false);
    case QModbusPdu::ReadInputRegisters:
        return readInputRegisters(request);
    case QModbusPdu::WriteSingleCoil:
    case QModbusPdu::WriteMultipleCoils:
        return writeCoils(request);
    default:
        // Nothing else is served: no holding registers, no diagnostics.
        return refuse(request, QModbusExceptionResponse::IllegalFunction);
    }
}

bool ModbusGateway::bit(int address) const
{
    const GatewayPoint *p = m_map.digitalAtAddress(address);
    const TStationRec *st = m_model.station();
    // False for an unmapped address, when the model has no station, or when the point's unit lies
    // beyond the station's units.
    if (!p || !st || size_t(p->unit) >= st->units.size())
        return false;
    return st->units[size_t(p->unit)].yx[size_t(p->channel)].state;
}

quint16 ModbusGateway::inputRegister(int address) const
{
    const TStationRec *st = m_model.station();
    if (!st)
        return 0;
    // Registers from kStateBase up give one unit's state each, so kStateBase + 2 reads unit 2. A
    // unit the station lacks reads as NotPolled.
    if (address >= GatewayMap::kStateBase) {
        const size_t pos = size_t(address - GatewayMap::kStateBase);
        return pos < st->units.size() ? quint16(StateOfUnit(st->units[pos])) : quint16(UnitState::NotPolled);
    }
    const GatewayPoint *p = m_map.analogAtRegister(address);
    if (!p || size_t(p->unit) >= st->units.size())
        return 0;
    // Each analog point spans two registers holding its value as a 32-bit float, high word at the
    // even address. For example, 1.0f has the bits 0x3F800000, so the even register reads 0x3F80
    // and the odd one 0x0000.
    const auto value = float(st->units[size_t(p->unit)].yc[size_t(p->channel)].value);
    const auto raw = std::bit_cast<quint32>(value);
    return address % 2 == 0 ? quint16(raw >> 16) : quint16(raw & 0xFFFF);
}

QModbusResponse ModbusGateway::readBits(const QModbusPdu &request, bool coils) const
{
    if (request.dataSize() != 4)
        return refuse(request, QModbusExceptionResponse::IllegalDataValue);
    quint16 start = 0, count = 0;
    request.decodeData(&start, &count);
    if (count < 1 || count > kMaxBits)
        return refuse(request, QModbusExceptionResponse::IllegalDataValue);
    // Bits are packed low bit first. With count 10, two bytes are sent, and bit i = 9 lands in
    // byte 1 as 1 << 1.
    QByteArray bytes((count + 7) / 8, '\0');
    for (int i = 0; i < count; ++i) {
        const int address = start + i;
        // One unmapped address in the range refuses the whole read.
        if (coils ? !m_map.isCoil(address) : !m_map.digitalAtAddress(address))
            return refuse(request, QModbusExceptionResponse::IllegalDataAddress);
        if (bit(address))
            bytes[i / 8] = char(quint8(bytes[i / 8]) | (1u << (i % 8)));
    }
    QModbusResponse response(request.functionCode());
    response.setData(QByteArray(1, char(bytes.size())) + bytes);
    return response;
}

QModbusResponse ModbusGateway::readInputRegisters(const QModbusPdu &request) const
{
    if (request.dataSize() != 4)
        return refuse(request, QModbusExceptionResponse::IllegalDataValue);
    quint16 start = 0, count = 0;
    request.decodeData(&start, &count);
    if (count < 1 || count > kMaxRegisters)
        return refuse(request, QModbusExceptionResponse::IllegalDataValue);
    // One byte count comes first, then each register in two bytes, high byte first; 125 registers
    // give 250 data bytes.
    QByteArray data(1 + 2 * count, '\0');
    data[0] = char(2 * count);
    for (int i = 0; i < count; ++i) {
        const int address = start + i;
        // State registers count as mapped for the map's units, analog registers only where the map
        // has a point.
        const bool mapped = address >= GatewayMap::kStateBase ? address - GatewayMap::kStateBase < m_map.units
                                                              : m_map.analogAtRegister(address) != nullptr;
        if (!mapped)
            return refuse(request, QModbusExceptionResponse::IllegalDataAddress);
        const quint16 v = inputRegister(address);
        data[1 + 2 * i] = char(v >> 8);
        data[2 + 2 * i] = char(v & 0xFF);
    }
    QModbusResponse response(request.functionCode());
    response.setData(data);
    return response;
}

QModbusResponse ModbusGateway::writeCoils(const QModbusPdu &request)
{
    // Writes are refused as a function this server does not offer unless
    // they are allowed; nothing reaches the line then.
    if (!m_settings.allowWrites || !m_switch)
        return refuse(request, QModbusExceptionResponse::IllegalFunction);
    const QByteArray data = request.data();
    std::vector<std::pair<int, bool>> wanted;
    if (request.functionCode() == QModbusPdu::WriteSingleCoil) {
        if (data.size() != 4)
            return refuse(request, QModbusExceptionResponse::IllegalDataValue);
        quint16 address = 0, value = 0;
        request.decodeData(&address, &value);
        if (value != 0x0000 && value != 0xFF00)
            return refuse(request, QModbusExceptionResponse::IllegalDataValue);
        wanted.emplace_back(address, value == 0xFF00);
    } else {
        if (data.size() < 5)
            return refuse(request, QModbusExceptionResponse::IllegalDataValue);
        // The multiple-coil request is read by hand as start, count, byte count and packed bits.
        // For example, count 10 needs byte count 2 and a request of exactly 7 bytes.
        const int start = (quint8(data[0]) << 8) | quint8(data[1]);
        const int count = (quint8(data[2]) << 8) | quint8(data[3]);
        const int byteCount = quint8(data[4]);
        if (count < 1 || count > kMaxWriteBits || byteCount != (count + 7) / 8 || data.size() != 5 + byteCount)
            return refuse(request, QModbusExceptionResponse::IllegalDataValue);
        for (int i = 0; i < count; ++i)
            wanted.emplace_back(start + i, (quint8(data[5 + i / 8]) >> (i % 8)) & 1);
    }
    // Every address is checked before anything is switched, so a request with one unmapped coil
    // changes nothing.
    for (const auto &[address, on] : wanted)
        if (!m_map.isCoil(address))
            return refuse(request, QModbusExceptionResponse::IllegalDataAddress);
    // One switch at a time goes to the line, as for the operator.
    std::vector<std::pair<int, bool>> changes;
    // Coils already in the wanted state are left out. A range write that differs in one coil still
    // passes, and a write with no difference succeeds without calling the switch.
    for (const auto &[address, on] : wanted)
        if (bit(address) != on)
            changes.emplace_back(address, on);
    if (changes.size() > 1)
        return refuse(request, QModbusExceptionResponse::ServerDeviceBusy);
    for (const auto &[address, on] : changes)
        if (!m_switch(*m_map.digitalAtAddress(address), on, m_requester))
            return refuse(request, QModbusExceptionResponse::ServerDeviceBusy);
    QModbusResponse response(request.functionCode());
    // The single write is echoed as received; the multiple write answers with its start and count
    // only.
    response.setData(request.functionCode() == QModbusPdu::WriteSingleCoil ? data : data.left(4));
    return response;
}

} // namespace scada
