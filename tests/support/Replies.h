#pragma once
// Frames a unit sends back, as the tests feed them to the station: data
// replies and acknowledgements come from the simulator's own builders, so
// the tests and the simulator answer alike; block records are built here.

#include "acquisition/Frames.h"

#include "QelSimulator.h"

#include <QByteArray>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace scada::test {

inline Frame toFrame(const QByteArray &bytes)
{
    Frame f{};
    std::copy_n(reinterpret_cast<const uint8_t *>(bytes.constData()), std::min<qsizetype>(bytes.size(), kFrameSize),
                f.begin());
    return f;
}

// A data reply (0x09) as the unit builds it: its analog mask in bytes 3-4,
// the input bytes 5 and 6, the output byte 19 and analog channel 0 in byte 18.
inline Frame DataReplyFrame(uint8_t address, uint16_t mask = 0, uint8_t b5 = 0, uint8_t b6 = 0, uint8_t b19 = 0,
                            uint8_t ch0 = 0)
{
    qelsim::SimUnit u;
    u.address = address;
    u.analogMask = mask;
    u.byte5 = b5;
    u.byte6 = b6;
    u.outputs = b19;
    u.analog[0] = qelsim::Generator{qelsim::Generator::Constant, double(ch0)};
    return toFrame(qelsim::QelSimulator::dataReply(u));
}
inline QByteArray DataReply(uint8_t address, uint16_t mask = 0, uint8_t b5 = 0, uint8_t b6 = 0, uint8_t b19 = 0,
                            uint8_t ch0 = 0)
{
    return toBytes(DataReplyFrame(address, mask, b5, b6, b19, ch0));
}

// The acknowledgement (0xFD) of a unit.
inline Frame AckFrame(uint8_t address)
{
    return toFrame(qelsim::QelSimulator::ackReply(address));
}
inline QByteArray Ack(uint8_t address)
{
    return toBytes(AckFrame(address));
}

// A block record (0x0E) of the unit at address: the record at position
// (address field position x 20 + 32 in bytes 23-24), its type in byte 4 and
// the bytes given.
inline Frame RecordFrame(uint8_t address, int position, uint8_t type,
                         std::initializer_list<std::pair<int, uint8_t>> bytes = {})
{
    Frame f{};
    f[0] = 0xAA;
    f[1] = address;
    f[2] = 0x0E;
    f[4] = type;
    for (auto [at, v] : bytes)
        f[size_t(at)] = v;
    const int a = position * 20 + 32;
    f[23] = uint8_t(a >> 8);
    f[24] = uint8_t(a & 0xFF);
    SealFrame(f);
    return f;
}

} // namespace scada::test
