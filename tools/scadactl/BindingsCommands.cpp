/*
 * For each object in a picture file, resolves its 1-based station, unit and point binding against
 * the plant's point model into names and prints one CSV row per object. boundTo picks the kind of
 * point an object type binds to, BindingNames walks station, unit and point as far as they
 * resolve, and csv quotes the fields that need it.
 */
#include "BindingsCommands.h"

#include "acquisition/BlockModel.h"
#include "acquisition/PointModelLoader.h"
#include "pictures/PictureFile.h"
#include "store/Database.h"

#include <QFileInfo>

namespace scada::ctl {

namespace {

enum class Bound { None, Unit, Analog, Digital, Pulse, Block };

Bound boundTo(const TfrView &o)
{
    switch (o.TypeCode) {
    case gtMemo:
        // A memo counts as bound, to an analog point, only when its LampMode is 1.
        return static_cast<const TfrMemoView &>(o).LampMode == 1 ? Bound::Analog : Bound::None;
    case gtYx:
        return Bound::Digital;
    case gtYm:
        return Bound::Pulse;
    case gtFtu:
        return Bound::Unit;
    case gtIoComp: {
        const auto &io = static_cast<const TfrIoCompView &>(o);
        if (!io.HasInstrument)
            return Bound::None;
        // Instrument kinds not listed here bind to the unit alone, with no point name.
        switch (io.InstrumentKind) {
        case 0:
        case 1:
        case 9:
            return Bound::Digital;
        case 2:
        case 4:
        case 5:
        case 6:
        case 7:
            return Bound::Analog;
        case 3:
        case 11:
            return Bound::Block;
        default:
            return Bound::Unit;
        }
    }
    default:
        return Bound::None;
    }
}

QString csv(const QString &v)
{
    // Quoting follows the usual CSV rule: a field holding a comma, quote, CR or LF is wrapped in
    // quotes with inner quotes doubled, so a"b,c becomes "a""b,c".
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')) &&
        !v.contains(QLatin1Char('\r')))
        return v;
    QString q = v;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QStringList BindingNames(const PointModel &model, const TfrView &o)
{
    // Three names are returned: station, unit and point. They are filled only as far as the
    // binding resolves, so a valid station with BindUnit 0 yields only the station name.
    QStringList names{QString(), QString(), QString()};
    const Bound b = boundTo(o);
    if (b == Bound::None)
        return names;
    // The Bind fields are 1-based, so a 0 becomes -1 and stops the walk at that level.
    const int s = int(o.BindStation) - 1, u = int(o.BindUnit) - 1, p = int(o.BindPoint) - 1;
    if (s < 0 || s >= model.stationCount || size_t(s) >= model.stations.size())
        return names;
    const TStationRec &st = model.stations[size_t(s)];
    names[0] = st.name;
    if (u < 0 || size_t(u) >= st.units.size())
        return names;
    const TFtuRec &unit = st.units[size_t(u)];
    names[1] = unit.name;
    // Unit-bound objects fall through to the switch default, so they never get a point name.
    if (p < 0)
        return names;
    switch (b) {
    case Bound::Analog:
        if (p < unit.channels())
            names[2] = unit.yc[size_t(p)].name;
        break;
    case Bound::Digital:
        if (p < unit.channels())
            names[2] = unit.yx[size_t(p)].name;
        break;
    case Bound::Pulse:
        // Pulse points are bounded by kPulseSlots rather than the unit's channel count.
        if (p < kPulseSlots)
            names[2] = unit.ym[size_t(p)].name;
        break;
    case Bound::Block:
        // model.blocks is indexed by the unit index alone. BindPoint 2, for example, gives "B2
        // [<type name>]".
        if (size_t(u) < model.blocks.size() && size_t(p) < model.blocks[size_t(u)].size())
            names[2] =
                QStringLiteral("B%1 [%2]").arg(p + 1).arg(BlockTypeName(model.blocks[size_t(u)][size_t(p)].type));
        break;
    default:
        break;
    }
    return names;
}

int RunPicBindings(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2) {
        err << "usage: scadactl pic bindings PLANTDIR FILE.pic\n";
        return 2;
    }
    const QString plant = args[0], file = args[1];
    if (!QFileInfo::exists(file)) {
        err << "scadactl: cannot read " << file << ": no such file\n";
        return 1;
    }
    QStringList errors;
    // Picture read errors are reported but do not stop the listing.
    const PictureDocument doc = ReadPictureFile(file, &errors);
    for (const QString &e : errors)
        err << file << ": " << e << "\n";
    Database db(plant);
    if (!QFileInfo::exists(db.filePath()) || !db.open()) {
        err << "scadactl: no plant database in " << plant << "\n";
        return 1;
    }
    const PointModel model = LoadPointModelFrom(db, plant, nullptr);
    out << "ObjectName,TypeCode,BindStation,BindUnit,BindPoint,Station,Unit,Point\n";
    for (const auto &o : doc.Objects) {
        const QStringList names = BindingNames(model, *o);
        out << csv(o->ObjectName) << ',' << int(o->TypeCode) << ',' << o->BindStation << ',' << o->BindUnit << ','
            << o->BindPoint << ',' << csv(names[0]) << ',' << csv(names[1]) << ',' << csv(names[2]) << '\n';
    }
    // The result is 1 when the picture reported errors, even though all rows were written.
    return errors.isEmpty() ? 0 : 1;
}

} // namespace scada::ctl
