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

} // namespace scada::test
