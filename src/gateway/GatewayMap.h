#pragma once
// The fixed map under which the station's live data reach other systems:
// Modbus addresses and MQTT topics, both derived from the point tables in
// their stored order and the point model.
//
//   input registers 2(i-1), 2(i-1)+1  analog point with YcTable "Index" i,
//                                      float32, high word first
//   discrete inputs i-1                digital point with YxTable "Index" i
//   input registers 30000+p-1          unit at polling position p:
//                                      0 answering, 1 silent, 2 not polled
//   coils i-1                          output of digital point i where it
//                                      may be switched
//
// A point table is walked as the model loader walks it: per unit in polling
// order, one row per channel. Rows beyond the model's channels and indexes
// outside the address space are not mapped.

#include "acquisition/PointModel.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace scada {

class Database;

struct GatewayPoint {
    int index = 0;   // "Index" of the point table row
    int unit = 0;    // polling position, 0-based
    int channel = 0; // channel of the unit, 0-based
};

struct GatewayMap {
    static constexpr int kStateBase = 30000;
    static constexpr int kMaxAnalogIndex = kStateBase / 2;

    QString station;
    int units = 0;
    std::vector<GatewayPoint> analog;  // YcTable order
    std::vector<GatewayPoint> digital; // YxTable order
    // Modbus address -> position in analog / digital, -1 where unmapped.
    std::vector<int> analogAt;  // by register pair (address / 2)
    std::vector<int> digitalAt; // by discrete input address
    std::vector<bool> coilAt;   // by coil address (digitalAt gives the point)

    const GatewayPoint *analogAtRegister(int address) const;
    const GatewayPoint *digitalAtAddress(int address) const;
    bool isCoil(int address) const { return address >= 0 && size_t(address) < coilAt.size() && coilAt[address]; }
};

// The map of the model over the rows of YcTable and YxTable.
GatewayMap BuildGatewayMap(const Database &db, const PointModel &model);

// The map as CSV, "kind,address,station,unit,point" (kinds ir, di,
// ir-state, coil), header first; one line per mapped item.
QStringList GatewayMapCsv(const GatewayMap &map, const PointModel &model);

// Unit states of the input registers and of MQTT.
enum class UnitState { Answering = 0, Silent = 1, NotPolled = 2 };
UnitState StateOfUnit(const TFtuRec &unit);

// A name as one topic level: "/", "+" and "#" become "_"; an empty name "_".
QString TopicLevel(const QString &name);

// The topics the plant publishes, in publishing order: status, events, then
// per polled unit its state, its analog ("yc") and digital ("yx") points.
QStringList GatewayTopics(const GatewayMap &map, const PointModel &model, const QString &prefix);

// Whether a channel's point is published as analog or as digital.
bool IsAnalogChannel(const TFtuRec &unit, int channel);

} // namespace scada
