/*
 * Builds a PointModel from the database tables and the program's block-list file, and writes that
 * file back. LoadPointModelFrom reads the first station and its units, capped at 61. It then fills
 * each unit's analog, digital and pulse records by walking YcTable, YxTable and YmTable strictly
 * in row order, and finally loads the variables and block lists. The units must exist before the
 * point tables are walked, because each unit's channel count decides how many rows it takes.
 */
#include "acquisition/PointModelLoader.h"

#include "common/Errors.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace scada {

namespace {

// Text fields are cut to the record's maximum length.
QString text(const QVariantMap &row, const char *field, int max)
{
    return row.value(QLatin1String(field)).toString().left(max);
}
int intOf(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1String(field)).toInt();
}
double realOf(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1String(field)).toDouble();
}
bool boolOf(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1String(field)).toBool();
}

// Walks a point table strictly by position: per unit, `perUnit(unit)` rows,
// one after the other. When the table ends the walk stops moving, so the
// remaining records repeat its last row. Nothing happens on an empty table.
template <typename Fn>
void walkRows(const QList<QVariantMap> &rows, std::vector<TFtuRec> &units,
              const std::function<int(const TFtuRec &)> &perUnit, Fn fill)
{
    if (rows.isEmpty())
        return;
    qsizetype at = 0;
    // Example: a 10-channel unit followed by a 20-channel unit takes rows 0-9 and 10-29. With only
    // 25 rows, channels 15-19 of the second unit all get row 24.
    for (size_t u = 0; u < units.size(); ++u) {
        const int n = perUnit(units[u]);
        for (int ch = 0; ch < n; ++ch) {
            fill(int(u), ch, rows[at]);
            if (at + 1 < rows.size())
                ++at;
        }
    }
}

} // namespace

void LoadAnalogPoints(const Database &db, PointModel &model)
{
    TStationRec *st = model.station();
    if (!st)
        return;
    const QList<QVariantMap> rows = db.rows(QStringLiteral("YcTable"));
    walkRows(
        rows, st->units, [](const TFtuRec &u) { return u.channels(); },
        [&model, st](int u, int ch, const QVariantMap &row) {
            // Every row also overwrites the unit's station and unit name, so the unit's last
            // analog row decides both.
            TFtuRec &unit = st->units[size_t(u)];
            TYcRec &p = unit.yc[size_t(ch)];
            unit.stationName = text(row, "Station", 20);
            unit.name = text(row, "FtuName", 20);
            // Resetting the record also zeroes value and lastRecorded, so the live values start
            // over after each load.
            p = TYcRec();
            p.name = text(row, "Point", 20);
            p.property = text(row, "Property", 8);
            p.unitText = text(row, "Unit", 8);
            p.coefficient = realOf(row, "Quotiety");
            p.coefficientA = realOf(row, "Quotiety_A");
            p.coefficientB = realOf(row, "Quotiety_B");
            p.alarmLow = realOf(row, "AlarmLowLimit");
            p.alarmHigh = realOf(row, "AlarmUpLimit");
            p.qualifiedLow = realOf(row, "HeGeLowLimit");
            p.qualifiedHigh = realOf(row, "HeGeUpLimit");
            p.kind = text(row, "YxYcFlag", 2);
            // The flag row is the unit position, which stays below kMaxUnits because the loader
            // caps the units at 61.
            model.ycFlags[size_t(u)][size_t(ch)] = p.kind == QLatin1String("Yc");
        });
}

void LoadDigitalPoints(const Database &db, PointModel &model)
{
    TStationRec *st = model.station();
    if (!st)
        return;
    const QList<QVariantMap> rows = db.rows(QStringLiteral("YxTable"));
    walkRows(
        rows, st->units, [](const TFtuRec &u) { return u.channels(); },
        [st](int u, int ch, const QVariantMap &row) {
            TYxRec &p = st->units[size_t(u)].yx[size_t(ch)];
            p = TYxRec();
            p.name = text(row, "Point", 20);
            p.property = text(row, "Property", 8);
            p.alarmColor = uint32_t(intOf(row, "AlarmColor"));
            p.normalColor = uint32_t(intOf(row, "NormalColor"));
            p.controlEnabled = boolOf(row, "ControlEnabled");
            p.videoTrigger = uint8_t(intOf(row, "AlarmLevel"));
            p.alarmEnabled = boolOf(row, "AlarmEnabled");
            p.alarmKind = uint8_t(intOf(row, "AlarmKind"));
            p.touchKind = uint8_t(intOf(row, "TouchKind"));
            p.soundEnabled = boolOf(row, "SoundEnabled");
            p.soundOnPosition = intOf(row, "SoundOnAddress");
            p.soundOffPosition = intOf(row, "SoundOffAddress");
            p.keepDays = intOf(row, "SaveDays");
            p.kind = text(row, "YxYcFlag", 2);
        });
}

void LoadPulsePoints(const Database &db, PointModel &model)
{
    TStationRec *st = model.station();
    if (!st)
        return;
    const QList<QVariantMap> rows = db.rows(QStringLiteral("YmTable"));
    // Every unit takes exactly 5 pulse rows, whatever its size.
    walkRows(
        rows, st->units, [](const TFtuRec &) { return kPulseSlots; },
        [st](int u, int ch, const QVariantMap &row) {
            TYmRec &p = st->units[size_t(u)].ym[size_t(ch)];
            p = TYmRec();
            p.name = text(row, "Point", 20);
            p.property = text(row, "Property", 8);
            p.coefficient = realOf(row, "Quotiety");
            p.coefficientA = realOf(row, "Quotiety_A");
            p.coefficientB = realOf(row, "Quotiety_B");
        });
}

void LoadVariables(const Database &db, PointModel &model)
{
    // All VarTable rows are appended in table order; the numeric fields keep only their low 8
    // bits.
    model.variables.clear();
    for (const QVariantMap &row : db.rows(QStringLiteral("VarTable"))) {
        TVarRecord v;
        v.name = row.value(QStringLiteral("VarName")).toString();
        v.station = uint8_t(intOf(row, "Station"));
        v.unit = uint8_t(intOf(row, "Ftu"));
        v.point = uint8_t(intOf(row, "Point"));
        v.varType = uint8_t(intOf(row, "VarType"));
        v.varKind = uint8_t(intOf(row, "VarKind"));
        v.varFrom = uint8_t(intOf(row, "VarFrom"));
        model.variables.push_back(v);
    }
}

PointModel LoadPointModelFrom(const Database &db, const QString &programDir, QStringList *leftOut,
                              QString *blocksProblem)
{
    PointModel model;
    const QList<QVariantMap> stations = db.rows(QStringLiteral("MainTable"));
    // Only the first MainTable row is used, so stationCount is 0 or 1; with no row, the model is
    // returned without a station.
    model.stationCount = std::min<int>(int(stations.size()), 1);
    if (stations.isEmpty())
        return model;
    const QVariantMap &row = stations.front();
    model.stations.resize(1);
    TStationRec &st = model.stations.front();
    st.name = text(row, "Station", 20);
    st.portName = text(row, "QuDong", 10);
    st.useModem = boolOf(row, "UseModem");
    st.linkOption = intOf(row, "Type") == 1;
    st.delayOrCycle = intOf(row, "Voltage");
    model.useModem = st.useModem;
    const int saveTime = intOf(row, "SaveTime");
    model.saveTime = saveTime == 0 ? 5 : saveTime;

    // Units are this station's rows in table order. Rows past the 61st are not loaded, and their
    // names go to leftOut when it is given.
    const QList<QVariantMap> ftus = db.rows(QStringLiteral("FtuTable"), QStringLiteral("Station = ?"), {st.name});
    for (const QVariantMap &f : ftus) {
        if (st.units.size() >= size_t(kMaxUnits)) {
            if (leftOut)
                *leftOut << f.value(QStringLiteral("FtuName")).toString();
            continue;
        }
        TFtuRec u;
        // Address and size keep only the low 8 bits of the stored values.
        u.address = uint8_t(intOf(f, "FtuAddress") & 0xFF);
        u.mark = int16_t(intOf(f, "Mark"));
        u.size = uint8_t(intOf(f, "FtuType") & 0xFF);
        u.phone = text(f, "PhoneCode", 20);
        u.password = text(f, "PassWord", 10);
        st.units.push_back(std::move(u));
    }
    st.unitCount = uint8_t(st.units.size());

    LoadAnalogPoints(db, model);
    LoadDigitalPoints(db, model);
    LoadPulsePoints(db, model);
    LoadVariables(db, model);
    // The file holds only the block lists: without them the units are still
    // polled.
    auto unreadable = [&](const QString &why) {
        // Runs only inside the catch blocks below. Without blocksProblem, the bare throw rethrows
        // the exception being handled, so the caller receives it. With blocksProblem, the message
        // is recorded and the block lists are emptied.
        if (!blocksProblem)
            throw;
        *blocksProblem = QStringLiteral("%1 cannot be read (%2): the units are polled without their block lists")
                             .arg(QDir::toNativeSeparators(BlocksFilePath(programDir)), why);
        model.blocks.clear();
    };
    try {
        model.blocks = LoadBlocksFile(programDir, st.units.size());
    } catch (const ScadaError &e) {
        unreadable(e.message());
    } catch (const std::exception &e) {
        unreadable(QString::fromLocal8Bit(e.what()));
    }
    // The file may hold more or fewer lists than there are units; resizing pads with empty lists
    // or drops the extras, leaving exactly one list per unit.
    model.blocks.resize(st.units.size()); // one list per unit
    return model;
}

QString BlocksFilePath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Blocks.inf"));
}

std::vector<TBlocks> LoadBlocksFile(const QString &programDir, size_t units)
{
    QFile f(BlocksFilePath(programDir));
    // A missing file is not an error and gives each unit an empty list. A file that exists but
    // cannot be opened throws EInOutError.
    if (!f.exists())
        return std::vector<TBlocks>(units);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(f.fileName(), f.errorString()));
    return DecodeBlocksFile(f.readAll());
}

void SaveBlocksFile(const QString &programDir, const std::vector<TBlocks> &blocks)
{
    // QSaveFile replaces Blocks.inf only on commit, so a failed save leaves the old file in place.
    // Open and commit failures both throw EFCreateError.
    QSaveFile f(BlocksFilePath(programDir));
    if (!f.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(f.fileName(), f.errorString()));
    f.write(EncodeBlocksFile(blocks));
    if (!f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(f.fileName(), f.errorString()));
}

} // namespace scada
