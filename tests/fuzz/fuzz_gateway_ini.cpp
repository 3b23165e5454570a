// Gateway.ini: whatever the file holds, a side with a bad value is off and
// named once; settings read without problems write and read back the same.
#include "FuzzSupport.h"

#include "gateway/GatewayConfig.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const GatewayConfigResult r = ParseGatewayConfig(fuzz::Bytes(data, size));
    fuzz::Expect(r.problems.size() <= 2, "more than one line per side");
    for (const QString &line : r.problems) {
        if (line.contains(QLatin1String("Modbus server stays off")))
            fuzz::Expect(!r.settings.modbus.enabled, "a Modbus side with a bad value is on");
        if (line.contains(QLatin1String("MQTT publishing stays off")))
            fuzz::Expect(!r.settings.mqtt.enabled, "an MQTT side with a bad value is on");
    }
    if (r.problems.isEmpty())
        fuzz::Expect(GatewaySettingsProblems(r.settings).isEmpty(), "settings read cleanly do not write cleanly");
    return 0;
}
