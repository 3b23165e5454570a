/*
 * Builds the demo plant in a folder: the configuration tables of its database, the block file, the
 * simulator's JSON plant description, then the pictures, the symbol library and example reports.
 * demoUnits describes six units as DemoUnit records, and generatedUnits stretches that list to a
 * requested size by cloning the polled ones. In one pass per unit, WriteDemoPlant writes one
 * FtuTable row, one YcTable and one YxTable row per channel, and five YmTable rows, and collects
 * the unit's simulator entry and block list. The first failure is reported in
 * DemoPlantResult.error with ok left false.
 */
#include "DemoPlant.h"
#include "DemoPictures.h"

#include "acquisition/PointModel.h"
#include "common/Errors.h"
#include "config/SymbolLibrary.h"
#include "platform/Prompt.h"
#include "reports/BuiltInReports.h"
#include "reports/ReportList.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace scadactl {

using namespace scada;

namespace {

// The match is unanchored, so any name containing one of these words raises alarms: "Tripped" and
// "Trip1" match through "Trip", while "DoorOpen" does not.
const QRegularExpression kAlarmNames(QStringLiteral("Fault|Trip|Overflow|Intruder|LevelHigh|LevelLow|LowLevel|Earth"));

struct AnalogChannel {
    const char *name;
    const char *property;
    const char *unitText;
    double a; // engineering value = raw * a / 10 + b
    double b;
    // Copied unchanged into the unit's simulator "analog" list: a sine or ramp object, or a bare
    // number as for the Feeder.
    QJsonValue generator;
};

// One unit's configuration and simulator data. The first analog.size() channels are analog; all
// the others are digital.
struct DemoUnit {
    QString name;
    QString describe;
    int address;
    int size; // 0 = 10 channels, 1 = 20 channels
    // Written to FtuTable as Mark; 0 marks a unit that is not polled, as the Feeder is.
    int mark;
    QString phone;
    QList<AnalogChannel> analog; // channels 0.. used as analog inputs
    QStringList digitalNames;    // names of the remaining channels, in order
    // Copied unchanged into the unit's simulator entry.
    int byte5, byte6, outputs;
    QJsonArray toggles;
    QJsonArray program;
    // Written to Blocks.inf as this unit's list, in unit order.
    std::vector<TBlockRec> blocks;
    // Put into the simulator entry only when true.
    bool split = false;
};

// A [from, to, step] array, also wrapped by rampGen as {"ramp": [...]}.
QJsonArray ramp(int from, int to, int step)
{
    return {from, to, step};
}
// Gives {"sine": [mid, amplitude, period]}.
QJsonObject sine(int mid, int amplitude, int period)
{
    return {{"sine", QJsonArray{mid, amplitude, period}}};
}
QJsonObject rampGen(int from, int to, int step)
{
    return {{"ramp", ramp(from, to, step)}};
}
QJsonObject toggle(int byte, int bit, int every)
{
    return {{"byte", byte}, {"bit", bit}, {"every", every}};
}
// A program record: a type number followed by its data values as a JSON array.
QJsonObject record(int type, QList<int> data)
{
    QJsonArray d;
    for (int v : data)
        d.append(v);
    return {{"type", type}, {"data", d}};
}

QList<DemoUnit> demoUnits()
{
    // Units are appended in the order of their addresses 1 to 6, and the pictures bind to units by
    // these 1-based positions.
    QList<DemoUnit> units;
    // A 20-channel intake station: flow, level and pressure, pumps as outputs.
    units.append({"Intake",
                  "River intake and screens",
                  1,
                  1,
                  1,
                  "5550101",
                  {{"Flow", "m3/h", "m3/h", 40.0, 0.0, sine(140, 90, 90)},
                   {"Level", "River", "m", 1.0, 0.0, sine(120, 40, 160)},
                   {"Pressure", "Header", "bar", 0.5, 0.0, sine(100, 20, 60)},
                   {"Turbidity", "Raw", "NTU", 2.0, 0.0, rampGen(20, 180, 3)}},
                  {"ScreenRun", "ScreenFault", "GateOpen", "GateShut", "LevelHigh", "LevelLow", "PowerOK", "DoorOpen",
                   "Pump1", "Pump2", "Pump3", "Pump4", "Valve1", "Valve2", "Screen", "Lights"},
                  0x50,
                  0x04,
                  0x05,
                  QJsonArray{toggle(5, 5, 23), toggle(5, 6, 41), toggle(5, 7, 41), toggle(19, 2, 57)},
                  QJsonArray{record(7, {0, 0, 0, 0, 4, 0, 0x50}), record(14, {0, 0, 0, 0, 0, 0x12, 0x34}),
                             record(17, {0, 0, 0, 0, 0, 0x57, 0})},
                  {{7, 0, 4.0f, 50}, {14, 1, 0.0f, 1234}, {17, 2, 0.0f, 57}}});
    // Two 10-channel pump stations.
    units.append({"PumpA",
                  "Booster pump A",
                  2,
                  0,
                  1,
                  "5550102",
                  {{"Current", "Motor", "A", 2.0, 0.0, sine(90, 30, 70)},
                   {"Speed", "Motor", "rpm", 120.0, 0.0, sine(120, 10, 45)}},
                  {"Running", "Tripped", "Auto", "Remote", "Start", "Stop", "Lamp", "Spare"},
                  0x14,
                  0,
                  0x01,
                  QJsonArray{toggle(5, 3, 31)},
                  QJsonArray{record(8, {0, 0, 0, 0, 2, 0, 0x30})},
                  {{8, 0, 2.0f, 30}}});
    units.append({"PumpB",
                  "Booster pump B",
                  3,
                  0,
                  1,
                  "5550103",
                  {{"Current", "Motor", "A", 2.0, 0.0, sine(70, 25, 55)},
                   {"Speed", "Motor", "rpm", 120.0, 0.0, sine(110, 12, 50)}},
                  {"Running", "Tripped", "Auto", "Remote", "Start", "Stop", "Lamp", "Spare"},
                  0x10,
                  0,
                  0x00,
                  QJsonArray{toggle(5, 2, 47)},
                  QJsonArray{},
                  {}});
    // The reservoir: 20 channels, a level that fills and empties.
    units.append({"Reservoir",
                  "Clear water reservoir",
                  4,
                  1,
                  1,
                  "5550104",
                  {{"Level", "Tank", "m", 0.5, 0.0, rampGen(20, 230, 2)},
                   {"Chlorine", "Residual", "mg/l", 0.1, 0.0, sine(80, 20, 120)},
                   {"Temp", "Water", "C", 1.0, -5.0, sine(180, 10, 300)},
                   {"Outflow", "Main", "m3/h", 20.0, 0.0, sine(150, 60, 80)},
                   {"Inflow", "Main", "m3/h", 20.0, 0.0, sine(140, 50, 95)},
                   {"pH", "Water", "pH", 0.5, 0.0, sine(150, 6, 200)}},
                  {"Overflow", "LowLevel", "InletOpen", "OutletOpen", "Intruder", "PowerOK", "Inlet", "Outlet",
                   "Dosing", "Mixer", "Lights", "Heater", "Siren", "Spare"},
                  0x00,
                  0x0B,
                  0x03,
                  QJsonArray{toggle(5, 6, 37), toggle(5, 7, 53)},
                  QJsonArray{record(15, {0, 0, 0, 0, 0, 0x09, 0x99}), record(17, {0, 0, 0, 0, 0, 0x21, 0})},
                  {{15, 0, 0.0f, 999}, {17, 1, 0.0f, 21}},
                  true});
    // A feeder that is configured but not polled (mark 0).
    units.append({"Feeder",
                  "Spare feeder (out of service)",
                  5,
                  1,
                  0,
                  "5550105",
                  {{"Voltage", "Bus", "kV", 0.5, 0.0, 200}},
                  {"Breaker", "Earth", "Trip", "Local"},
                  0x02,
                  0,
                  0,
                  QJsonArray{},
                  QJsonArray{},
                  {}});
    // A substation that falls silent at times (the demo script silences it).
    units.append({"Substation",
                  "11 kV substation",
                  6,
                  0,
                  1,
                  "5550106",
                  {{"Voltage", "Bus", "kV", 0.5, 0.0, sine(220, 4, 60)},
                   {"Load", "Feeder", "MW", 0.2, 0.0, sine(120, 50, 110)},
                   {"Freq", "Bus", "Hz", 0.2, 20.0, sine(150, 1, 35)}},
                  {"CB1Closed", "CB2Closed", "Fault", "Trip1", "Trip2", "Close1", "Close2"},
                  0x18,
                  0,
                  0x02,
                  QJsonArray{toggle(5, 5, 29)},
                  QJsonArray{},
                  {}});
    return units;
}

// The demo's six units, then copies of its polled units up to count, every
// one polled and answering in one piece: a plant as large as a station
// holds, for measuring the poll ring.
QList<DemoUnit> generatedUnits(int count)
{
    // Every unit becomes polled and unsplit. Only the units that were polled before (all but the
    // Feeder) serve as templates, in their original order.
    QList<DemoUnit> units = demoUnits();
    QList<DemoUnit> templates;
    for (DemoUnit &u : units) {
        const bool polled = u.mark >= 1;
        u.mark = 1;
        u.split = false;
        if (polled)
            templates.append(u);
    }
    // A count below six keeps only the first count demo units.
    while (units.size() > count)
        units.removeLast();
    for (int n = int(units.size()) + 1; n <= count; ++n) {
        // Copies cycle through the five templates. With count 8, n = 7 takes templates[1] and
        // gives "PumpA07" at address 7 with phone "5550107", and n = 8 gives "PumpB08". From n =
        // 100 the suffix grows to three digits.
        DemoUnit u = templates[(n - 1) % templates.size()];
        u.name = QStringLiteral("%1%2").arg(u.name).arg(n, 2, 10, QLatin1Char('0'));
        u.address = n;
        u.phone = QStringLiteral("55501%1").arg(n, 2, 10, QLatin1Char('0'));
        units.append(u);
    }
    return units;
}

} // namespace

DemoPlantResult WriteDemoPlant(const QString &dir, int unitCount, bool fresh)
{
    DemoPlantResult result;
    QDir plant(dir);
    // The Table folder must exist before the database is created inside it.
    if (!plant.mkpath(QStringLiteral("Table"))) {
        result.error = QStringLiteral("cannot create %1/Table").arg(dir);
        return result;
    }
    if (fresh) {
        // The write-ahead log and shared-memory files go with the database, so no journal from the
        // old file is applied to the new one.
        QFile::remove(plant.filePath(QStringLiteral("Table/DuvUrovuDe.sqlite")));
        QFile::remove(plant.filePath(QStringLiteral("Table/DuvUrovuDe.sqlite-wal")));
        QFile::remove(plant.filePath(QStringLiteral("Table/DuvUrovuDe.sqlite-shm")));
    }

    FakePrompt prompt;
    Database db(dir);
    try {
        // FakePrompt stands in for the operator's dialogs; when creation is refused, its last text
        // becomes the error.
        if (!CreateDataBase(db, prompt)) {
            result.error = prompt.lastText();
            return result;
        }
        const QString station = QStringLiteral("Riverside");
        // The configuration rows go in as one transaction and are committed together further down.
        Transaction tx(db);
        // The configuration is written anew; what the plant recorded stays.
        for (const char *table : {"MainTable", "FtuTable", "YcTable", "YxTable", "YmTable"})
            db.emptyTable(QLatin1String(table));
        db.insert(QStringLiteral("MainTable"), {{"Station", station},
                                                {"QuDong", "COM1"},
                                                {"Type", 0},
                                                {"CommNo", 0},
                                                {"Voltage", 400},
                                                {"SaveTime", 60},
                                                {"UseModem", false}});
        // A count of zero or less gives the six plain demo units, including the unpolled Feeder.
        const QList<DemoUnit> units = unitCount > 0 ? generatedUnits(unitCount) : demoUnits();
        // Yc/Yx indexes and Ym indexes both run on across units. With the demo units, Intake takes
        // Yc/Yx indexes 1 to 20 and PumpA 21 to 30; each unit adds five Ym indexes.
        int ycIndex = 0, ymIndex = 0;
        QJsonArray simUnits;
        std::vector<TBlocks> blockLists;
        for (const DemoUnit &u : units) {
            const int channels = u.size == 1 ? 20 : 10;
            db.insert(QStringLiteral("FtuTable"), {{"Station", station},
                                                   {"FtuName", u.name},
                                                   {"Describe", u.describe},
                                                   {"Mark", u.mark},
                                                   {"FtuAddress", u.address},
                                                   {"FtuType", u.size},
                                                   {"ProtocolType", 0},
                                                   {"YcNum", 0},
                                                   {"YxNum", 0},
                                                   {"DdNum", 0},
                                                   {"Enabled", true},
                                                   {"PhoneCode", u.phone},
                                                   {"PassWord", "4826"}});
            uint16_t mask = 0;
            QJsonArray generators;
            int digital = 0;
            // Digital channels take the next name from digitalNames, or Digital<channel> once the
            // names run out. The 20-channel Feeder has one analog channel and four names, so
            // channels 6 to 20 become Digital6 to Digital20.
            for (int ch = 0; ch < channels; ++ch) {
                const bool analog = ch < u.analog.size();
                const QString flag = analog ? QStringLiteral("Yc") : QStringLiteral("Yx");
                QString name = analog ? QString::fromLatin1(u.analog[ch].name)
                                      : (digital < u.digitalNames.size() ? u.digitalNames[digital]
                                                                         : QStringLiteral("Digital%1").arg(ch + 1));
                if (!analog)
                    ++digital;
                const int index = ycIndex + ch + 1;
                // Analog and digital channels share one index and channel number across YcTable
                // and YxTable. A digital channel's YcTable Point is Analog<channel>.
                QVariantMap yc{{"Index", index},
                               {"OffIndex", ch + 1},
                               {"Station", station},
                               {"FtuName", u.name},
                               {"Point", analog ? name : QStringLiteral("Analog%1").arg(ch + 1)},
                               {"Quotiety", 2.0},
                               {"Quotiety_A", analog ? u.analog[ch].a : 1.0},
                               {"Quotiety_B", analog ? u.analog[ch].b : 0.0},
                               {"AlarmLowLimit", 0.0},
                               {"AlarmUpLimit", 200.0},
                               {"HeGeUpLimit", 1000.0},
                               {"Calculate", false},
                               {"YxYcFlag", flag}};
                if (analog) {
                    yc.insert("Property", u.analog[ch].property);
                    yc.insert("Unit", u.analog[ch].unitText);
                    // Bit ch marks analog channel ch. The mask is 16 bits wide, and the demo units
                    // use at most six analog channels.
                    mask |= uint16_t(1u << ch);
                    generators.append(u.analog[ch].generator);
                }
                db.insert(QStringLiteral("YcTable"), yc);
                // Every channel gets a YxTable row too. Analog rows never raise alarms; digital
                // rows do when their name matches kAlarmNames.
                db.insert(QStringLiteral("YxTable"),
                          {{"Index", index},
                           {"OffIndex", ch + 1},
                           {"Station", station},
                           {"FtuName", u.name},
                           {"Point", name},
                           {"Property", analog ? QString::fromLatin1(u.analog[ch].property) : QString()},
                           {"AlarmLevel", 0},
                           // the faults, trips and limits of the plant raise alarms; states do not
                           {"AlarmEnabled", !analog && kAlarmNames.match(name).hasMatch()},
                           {"ControlEnabled", true},
                           {"NormalColor", 65280},
                           {"AlarmColor", 255},
                           {"AlarmKind", 2},
                           {"TouchKind", 0},
                           {"SoundEnabled", true},
                           {"SoundOnAddress", 0},
                           {"SoundOffAddress", 1},
                           {"SaveDays", 30},
                           {"YxYcFlag", flag}});
            }
            ycIndex += channels;
            // Each unit gets five pulse points, Pulse1 to Pulse5.
            for (int p = 1; p <= 5; ++p) {
                db.insert(QStringLiteral("YmTable"), {{"Index", ++ymIndex},
                                                      {"OffIndex", p},
                                                      {"Station", station},
                                                      {"FtuName", u.name},
                                                      {"Point", QStringLiteral("Pulse%1").arg(p)},
                                                      {"Quotiety", 1.0}});
            }
            blockLists.push_back(u.blocks);
            // Units beyond analog channel 11 are not read by the station; the
            // simulator takes the mask of its first 16 channels.
            QJsonObject sim{{"address", u.address}, {"size", u.size},       {"analogMask", int(mask)},
                            {"analog", generators}, {"byte5", u.byte5},     {"byte6", u.byte6},
                            {"outputs", u.outputs}, {"toggles", u.toggles}, {"program", u.program}};
            // In the plain demo this is only the Reservoir; generatedUnits clears the flag on
            // every unit.
            if (u.split)
                sim.insert("split", true);
            simUnits.append(sim);
        }
        // The database is committed before the files below are written. A later failure therefore
        // leaves the new configuration in place, with ok still false.
        tx.commit();

        QSaveFile blocks(plant.filePath(QStringLiteral("Blocks.inf")));
        // The block lists follow the order of the units. Writing through QSaveFile keeps any
        // previous Blocks.inf unless the commit succeeds.
        if (!blocks.open(QIODevice::WriteOnly) || blocks.write(EncodeBlocksFile(blockLists)) < 0 || !blocks.commit()) {
            result.error = QStringLiteral("cannot write Blocks.inf");
            return result;
        }
        result.simulatorPlant = plant.filePath(QStringLiteral("qelsim-plant.json"));
        QSaveFile sim(result.simulatorPlant);
        // The simulator file holds a reply delay of 15 ms and the units in the same order as the
        // database rows.
        const QJsonDocument doc(QJsonObject{{"replyDelayMs", 15}, {"units", simUnits}});
        if (!sim.open(QIODevice::WriteOnly) || sim.write(doc.toJson()) < 0 || !sim.commit()) {
            result.error = QStringLiteral("cannot write %1").arg(result.simulatorPlant);
            return result;
        }
    } catch (const ScadaError &e) {
        result.error = e.message();
        return result;
    }
    // WriteDemoPictures and WriteSymbolLibrary write their message straight into result.error.
    if (!WriteDemoPictures(dir, &result.error))
        return result;
    // the symbol library beside the program
    if (scada::WriteSymbolLibrary(QDir(dir).filePath(QStringLiteral("WmfFiles")), &result.error) < 0)
        return result;
    // The example report layouts and an operator's list registering one
    // layout of its own (an existing list is the operator's and stays).
    try {
        WriteReportExamples(dir);
        const QString list = scada::ReportListFile(dir);
        // The custom layout and the list are written only when no list exists; WriteReportExamples
        // runs every time.
        if (!QFile::exists(list)) {
            // The list names it from the plant folder, whichever way the
            // folder was given.
            const QString own = QStringLiteral("Report/Analog points.rtm");
            scada::SaveReportLayout(scada::ReportExample(2), scada::ResolveReportPath(dir, own));
            if (!scada::WriteReportList(list, {scada::ReportLine({own, QStringLiteral("YcTable"),
                                                                  QStringLiteral("Analog points of the plant")})})) {
                result.error = QStringLiteral("cannot write %1").arg(list);
                return result;
            }
        }
    } catch (const ScadaError &e) {
        result.error = e.message();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace scadactl
