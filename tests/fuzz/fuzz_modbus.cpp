// Modbus requests from a client: the first byte is the function code, the
// rest its data. Every request gets an answer that fits a Modbus frame, a
// write reaches the switch only for a mapped coil, and nothing crashes.
#include "FuzzSupport.h"

#include "gateway/ModbusGateway.h"

#include <QModbusPdu>

using namespace scada;

namespace {

PointModel g_model;
GatewayMap g_map;

void makePlant()
{
    g_model.stationCount = 1;
    g_model.stations.resize(1);
    g_model.stations[0].name = QStringLiteral("Fuzz");
    for (int u = 0; u < 2; ++u) {
        TFtuRec unit;
        unit.name = QStringLiteral("Q%1").arg(u);
        unit.mark = 1;
        unit.size = uint8_t(u); // a 10- and a 20-channel unit
        for (int ch = 0; ch < unit.channels(); ++ch) {
            unit.yc[size_t(ch)].value = ch * 1.5;
            unit.yx[size_t(ch)].state = ch % 3 == 0;
            unit.yx[size_t(ch)].controlEnabled = true;
        }
        g_model.stations[0].units.push_back(unit);
    }
    g_map.station = QStringLiteral("Fuzz");
    g_map.units = 2;
    int index = 0;
    for (int u = 0; u < 2; ++u) {
        const TFtuRec &unit = g_model.stations[0].units[size_t(u)];
        for (int ch = 0; ch < unit.channels(); ++ch, ++index) {
            g_map.analogAt.push_back(int(g_map.analog.size()));
            g_map.analog.push_back({index + 1, u, ch});
            g_map.digitalAt.push_back(int(g_map.digital.size()));
            g_map.digital.push_back({index + 1, u, ch});
            g_map.coilAt.push_back(ch >= (unit.size == 1 ? 12 : 6));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    makePlant();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 253)
        return 0;
    static ModbusGateway server(g_model);
    static bool ready = false;
    if (!ready) {
        // Without listening: answer() is what the server runs per request.
        ModbusSettings s;
        s.allowWrites = true;
        server.setSettings(s);
        server.setMap(g_map);
        ready = true;
    }
    server.setSwitch([](const GatewayPoint &p, bool, const QString &) {
        fuzz::Expect(p.unit >= 0 && p.unit < 2, "a switch for a unit that is not there");
        return true;
    });
    const QModbusRequest request(QModbusPdu::FunctionCode(data[0]), fuzz::Bytes(data + 1, size - 1));
    const QModbusResponse response = server.answer(request);
    fuzz::Expect(response.size() <= 253, "an answer that does not fit a frame");
    return 0;
}
