#pragma once
// Point models as the tests set them up: one station with a few units.

#include "acquisition/PointModel.h"

#include <QString>

#include <utility>
#include <vector>

namespace scada::test {

// A unit in service (mark 1); size 1 is a 20-channel unit.
inline TFtuRec PlantUnit(const QString &name, uint8_t address, uint8_t size = 0, int16_t mark = 1)
{
    TFtuRec u;
    u.name = name;
    u.address = address;
    u.size = size;
    u.mark = mark;
    return u;
}

// A point model of one station on port with these units.
inline PointModel OneStationPlant(const QString &station, const QString &port, std::vector<TFtuRec> units = {})
{
    PointModel m;
    m.stationCount = 1;
    m.stations.resize(1);
    m.stations[0].name = station;
    m.stations[0].portName = port;
    m.stations[0].units = std::move(units);
    return m;
}

// A station of two units named prefix0 and prefix1 at firstAddress and the
// next, of the given size, with phone numbers phonePrefix0 and phonePrefix1.
inline PointModel TwoUnitPlant(const QString &station, const QString &port, const QString &prefix, uint8_t firstAddress,
                               uint8_t size, const QString &phonePrefix)
{
    PointModel m = OneStationPlant(station, port);
    for (int i = 0; i < 2; ++i) {
        TFtuRec u = PlantUnit(prefix + QString::number(i), uint8_t(firstAddress + i), size);
        u.phone = phonePrefix + QString::number(i);
        m.stations[0].units.push_back(u);
    }
    return m;
}

// Channels 0..count-1 of u, the unit at position pos of the station, are
// analog ("Yc") with coefficient A.
inline void AnalogChannels(PointModel &m, TFtuRec &u, int pos, int count, double coefficientA = 10)
{
    for (int ch = 0; ch < count; ++ch) {
        u.yc[ch].kind = QStringLiteral("Yc");
        u.yc[ch].coefficientA = coefficientA;
        m.ycFlags[pos][ch] = true;
    }
}

} // namespace scada::test
