// INI files: parse, look up, serialise, parse again and compare; every value
// read as a port mapping of ComPorts.ini (a device server address).
#include "FuzzSupport.h"

#include "common/IniFile.h"
#include "platform/TcpBytePort.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    ini.parse(fuzz::Bytes(data, size));
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            (void)ini.value(section, key);
            (void)ini.intValue(section, key, 0);
        }
    (void)ini.value(QStringLiteral("Ports"), QStringLiteral("COM1"));
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            const QString value = ini.value(section, key);
            const auto device = ParseTcpDevice(value);
            if (!device)
                continue;
            fuzz::Expect(!device->host.isEmpty() && device->port > 0, "a device server address without host or port");
            const QString host = device->host.contains(QLatin1Char(':')) ? '[' + device->host + ']' : device->host;
            // Joined, not QString::arg: a host may hold "%1" (as in a zone id).
            fuzz::Expect(ParseTcpDevice(QStringLiteral("tcp:") + host + QLatin1Char(':') +
                                        QString::number(device->port)) == device,
                         "a device server address written back reads differently");
        }
    // the first save may normalise names the format cannot hold (brackets,
    // text that is not code page 936); from then on a saved file reads back
    // as it was saved
    IniFile saved;
    saved.parse(ini.serialise());
    const QByteArray first = saved.serialise();
    IniFile again;
    again.parse(first);
    fuzz::Expect(again.sections().size() == saved.sections().size(), "an INI file loses sections when written");
    fuzz::Expect(again.serialise() == first, "an INI file read back writes differently");
    return 0;
}
