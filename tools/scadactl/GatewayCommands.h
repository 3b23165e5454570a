#pragma once
// The "gateway" commands of scadactl:
//   gateway map PLANTDIR     the Modbus map as CSV: "kind,address,station,unit,point"
//                            (kinds ir, di, ir-state, coil), header first
//   gateway topics PLANTDIR  the MQTT topics the plant publishes, one a line,
//                            under the TopicPrefix of Gateway.ini
// Exit status 0; 1 with "scadactl: <text>" on err when the plant's database
// cannot be read; 2 for bad usage.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunGateway(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
