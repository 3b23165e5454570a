/*
 * Builds the Modbus address map and the MQTT topic list from the point tables and the point model.
 * walk pairs table rows with unit channels. BuildGatewayMap keeps those pairs as dense point lists
 * plus address-to-position vectors, which analogAtRegister, digitalAtAddress and isCoil index.
 * GatewayMapCsv and GatewayTopics list the same map, and the helpers give unit states and
 * topic-safe names.
 */
#include "gateway/GatewayMap.h"

#include "acquisition/RemoteControl.h"
#include "store/Database.h"

namespace scada {

namespace {

// Pairs the rows of a point table with the units' channels, as the loader does.
std::vector<GatewayPoint> walk(const Database &db, const QString &table, const std::vector<TFtuRec> &units)
{
    std::vector<GatewayPoint> points;
    // A missing table leaves that kind of point unmapped.
    if (!db.hasTable(table))
        return points;
    const QList<QVariantMap> rows = db.rows(table);
    qsizetype at = 0;
    // Each unit takes as many rows as it has channels. Units of 3 and 2 channels over 6 rows give
    // unit 0 rows 0-2 and unit 1 rows 3-4, and row 5 is dropped.
    for (size_t u = 0; u < units.size() && at < rows.size(); ++u) {
        for (int ch = 0; ch < units[u].channels() && at < rows.size(); ++ch, ++at)
            points.push_back({rows[at].value(QStringLiteral("Index")).toInt(), int(u), ch});
    }
    return points;
}

QString csvField(const QString &text)
{
    // Quotes only when needed, doubling inner quotes, so a"b,c becomes "a""b,c".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

const GatewayPoint *GatewayMap::analogAtRegister(int address) const
{
    const int pair = address / 2;
    // Registers 4 and 5 are pair 2, Index 3. The sign is tested because -1 / 2 is 0 in C++ and
    // would otherwise hit pair 0.
    if (address < 0 || size_t(pair) >= analogAt.size() || analogAt[pair] < 0)
        return nullptr;
    return &analog[size_t(analogAt[pair])];
}

const GatewayPoint *GatewayMap::digitalAtAddress(int address) const
{
    if (address < 0 || size_t(address) >= digitalAt.size() || digitalAt[address] < 0)
        return nullptr;
    return &digital[size_t(digitalAt[address])];
}

GatewayMap BuildGatewayMap(const Database &db, const PointModel &model)
{
    GatewayMap map;
    const TStationRec *st = model.station();
    // Without a station the map stays empty, so every lookup fails.
    if (!st)
        return map;
    map.station = st->name;
    map.units = int(st->units.size());
    for (const GatewayPoint &p : walk(db, QStringLiteral("YcTable"), st->units)) {
        // A limit of 15000 keeps registers 29998 and 29999 below the unit states at 30000.
        if (p.index < 1 || p.index > GatewayMap::kMaxAnalogIndex)
            continue;
        const size_t pair = size_t(p.index - 1);
        // Gaps up to the highest index seen stay -1.
        if (map.analogAt.size() <= pair)
            map.analogAt.resize(pair + 1, -1);
        if (map.analogAt[pair] >= 0)
            continue; // the first row of an index holds it
        map.analogAt[pair] = int(map.analog.size());
        map.analog.push_back(p);
    }
    for (const GatewayPoint &p : walk(db, QStringLiteral("YxTable"), st->units)) {
        // Indexes 1 to 65536 are addresses 0 to 65535.
        if (p.index < 1 || p.index > 65536)
            continue;
        const size_t address = size_t(p.index - 1);
        if (map.digitalAt.size() <= address) {
            map.digitalAt.resize(address + 1, -1);
            // coilAt keeps the same length as digitalAt.
            map.coilAt.resize(address + 1, false);
        }
        if (map.digitalAt[address] >= 0)
            continue;
        map.digitalAt[address] = int(map.digital.size());
        map.digital.push_back(p);
        const TFtuRec &u = st->units[size_t(p.unit)];
        // A coil needs control enabled on the channel and a control frame that can be built for
        // it.
        map.coilAt[address] = u.yx[size_t(p.channel)].controlEnabled && BuildControlFrame(u, p.channel).has_value();
    }
    return map;
}

QStringList GatewayMapCsv(const GatewayMap &map, const PointModel &model)
{
    QStringList lines{QStringLiteral("kind,address,station,unit,point")};
    const TStationRec *st = model.station();
    if (!st)
        return lines;
    auto line = [&](const char *kind, int address, const QString &unit, const QString &point) {
        lines << QStringLiteral("%1,%2,%3,%4,%5")
                     .arg(QLatin1String(kind))
                     .arg(address)
                     .arg(csvField(st->name), csvField(unit), csvField(point));
    };
    for (const GatewayPoint &p : map.analog) {
        const TFtuRec &u = st->units[size_t(p.unit)];
        // Listed at the first register of its pair.
        line("ir", 2 * (p.index - 1), u.name, u.yc[size_t(p.channel)].name);
    }
    for (const GatewayPoint &p : map.digital) {
        const TFtuRec &u = st->units[size_t(p.unit)];
        line("di", p.index - 1, u.name, u.yx[size_t(p.channel)].name);
    }
    // Every unit has a state line, polled or not.
    for (int pos = 0; pos < map.units; ++pos)
        line("ir-state", GatewayMap::kStateBase + pos, st->units[size_t(pos)].name, QString());
    for (const GatewayPoint &p : map.digital) {
        if (map.isCoil(p.index - 1)) {
            const TFtuRec &u = st->units[size_t(p.unit)];
            line("coil", p.index - 1, u.name, u.yx[size_t(p.channel)].name);
        }
    }
    return lines;
}

UnitState StateOfUnit(const TFtuRec &unit)
{
    // A polled unit counts as answering only with a reply on record and no silence since; one that
    // never replied is silent.
    if (unit.mark < 1)
        return UnitState::NotPolled;
    return unit.lastReply.isValid() && !unit.silentSince.isValid() ? UnitState::Answering : UnitState::Silent;
}

QString TopicLevel(const QString &name)
{
    // An empty name would give an empty level, so it becomes "_"; "A/B" gives "A_B".
    if (name.isEmpty())
        return QStringLiteral("_");
    QString level = name;
    for (QChar c : {u'/', u'+', u'#'})
        level.replace(c, u'_');
    return level;
}

bool IsAnalogChannel(const TFtuRec &unit, int channel)
{
    // Reads the yc entry's kind even for a digital point; "Yc" in any case is analog.
    return unit.yc[size_t(channel)].kind.compare(QLatin1String("Yc"), Qt::CaseInsensitive) == 0;
}

QStringList GatewayTopics(const GatewayMap &map, const PointModel &model, const QString &prefix)
{
    const TStationRec *st = model.station();
    if (!st)
        return {};
    // Prefix scada, station S1, unit U/2 and analog point P give scada/S1/U_2/yc/P.
    const QString base = prefix + u'/' + TopicLevel(st->name) + u'/';
    QStringList topics{base + QStringLiteral("status"), base + QStringLiteral("events")};
    for (int pos = 0; pos < map.units; ++pos) {
        const TFtuRec &u = st->units[size_t(pos)];
        // Unpolled units get no topics, and points whose channel kind disagrees with their table
        // are left out.
        if (u.mark < 1)
            continue;
        const QString unitBase = base + TopicLevel(u.name) + u'/';
        topics << unitBase + QStringLiteral("state");
        for (const GatewayPoint &p : map.analog)
            if (p.unit == pos && IsAnalogChannel(u, p.channel))
                topics << unitBase + QStringLiteral("yc/") + TopicLevel(u.yc[size_t(p.channel)].name);
        for (const GatewayPoint &p : map.digital)
            if (p.unit == pos && !IsAnalogChannel(u, p.channel))
                topics << unitBase + QStringLiteral("yx/") + TopicLevel(u.yx[size_t(p.channel)].name);
    }
    return topics;
}

} // namespace scada
