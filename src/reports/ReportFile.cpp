// Report layout files (".rtm"): versioned JSON, read with every value checked
// and written through QSaveFile.
#include "reports/ReportEngine.h"

#include "common/Errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace scada {

namespace {

QJsonObject fontJson(const ReportFont &f)
{
    return {{"family", f.family}, {"size", f.pointSize}, {"bold", f.bold}, {"italic", f.italic}};
}

// A number of a layout file; what JSON cannot write back (infinite, not a
// number) is the default.
double num(const QJsonValue &v, double fallback)
{
    const double d = v.toDouble(fallback);
    return std::isfinite(d) ? d : fallback;
}

// Each missing key keeps the ReportFont default (Arial, 10 pt), and a missing bold or italic reads
// as false; this reads back the keys fontJson writes.
ReportFont fontFrom(const QJsonObject &o)
{
    ReportFont f;
    f.family = o.value("family").toString(f.family);
    f.pointSize = num(o.value("size"), f.pointSize);
    f.bold = o.value("bold").toBool();
    f.italic = o.value("italic").toBool();
    return f;
}

// Each name sits at its enum value's index, because loading casts the found index to the enum and
// saving indexes these arrays by the enum. A new enum value needs its name added at the same
// position.
const char *const kElementKinds[] = {"text",       "field", "printTime", "pageNumber", "line",
                                     "filledRect", "frame", "memo",      "richText",   "calc",
                                     "image",      "shape", "systemVar", "variable",   "region"};
const char *const kBandKinds[] = {"title", "header", "detail", "footer", "groupHeader", "groupFooter", "summary"};
const char *const kCalcKinds[] = {"count", "sum", "min", "max", "avg", "runningSum"};
const char *const kShapeKinds[] = {"rectangle", "rounded", "ellipse"};

// Linear search that returns the index of the exact, case-sensitive name, or -1 when it is absent;
// e.g. "rounded" in kShapeKinds gives 1, i.e. RoundedRectangle.
template <size_t N> int kindIndex(const char *const (&names)[N], const QString &name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return int(i);
    return -1;
}

} // namespace

ReportLayout LoadReportLayout(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Cannot open file \"%1\"").arg(file));
    return ParseReportLayout(f.readAll(), file);
}

ReportLayout ParseReportLayout(const QByteArray &bytes, const QString &file)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // Rejects bytes that do not parse and JSON whose top level is an array or scalar, before any
    // field is read.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw EReadError(QStringLiteral("Not a report layout: ") + file);
    const QJsonObject o = doc.object();
    if (o.value("format").toString() != QLatin1String("scada-report"))
        throw EReadError(QStringLiteral("Not a report layout: ") + file);
    // A missing or non-numeric version reads as 0 and is refused like version 2 is, so only 1 up
    // to kVersion loads.
    if (o.value("version").toInt() > ReportLayout::kVersion || o.value("version").toInt() < 1)
        throw EReadError(
            QStringLiteral("Report layout version %1 is not supported: %2").arg(o.value("version").toInt()).arg(file));
    ReportLayout l;
    l.name = o.value("name").toString();
    const QJsonObject page = o.value("page").toObject();
    // Missing page keys keep the Letter size and margin defaults of ReportLayout.
    l.pageSize = QSizeF(num(page.value("width"), l.pageSize.width()), num(page.value("height"), l.pageSize.height()));
    l.margin = num(page.value("margin"), l.margin);
    const QJsonObject data = o.value("data").toObject();
    l.data.table = data.value("table").toString();
    for (const QJsonValue &v : data.value("fields").toArray())
        l.data.fields << v.toString();
    for (const QJsonValue &v : data.value("sort").toArray())
        l.data.sort << ReportSortKey{v.toObject().value("field").toString(), v.toObject().value("descending").toBool()};
    for (const QJsonValue &v : data.value("filter").toArray())
        l.data.filter << ReportFilterTerm{v.toObject().value("field").toString(), v.toObject().value("op").toString(),
                                          v.toObject().value("value").toString()};
    l.data.groupField = data.value("group").toString();
    for (const QJsonValue &bv : o.value("bands").toArray()) {
        const QJsonObject b = bv.toObject();
        // Bands and elements whose kind name is unknown are skipped silently, so the remaining
        // ones keep their order.
        const int kind = kindIndex(kBandKinds, b.value("kind").toString());
        if (kind < 0)
            continue;
        ReportBand band;
        band.kind = ReportBand::Kind(kind);
        band.height = num(b.value("height"), band.height);
        for (const QJsonValue &ev : b.value("elements").toArray()) {
            const QJsonObject e = ev.toObject();
            const int ek = kindIndex(kElementKinds, e.value("kind").toString());
            if (ek < 0)
                continue;
            ReportElement el;
            el.kind = ReportElement::Kind(ek);
            const QJsonArray r = e.value("rect").toArray();
            // at() past the end of a short or missing array gives an undefined value, which num
            // turns into 0.
            el.rect = QRectF(num(r.at(0), 0), num(r.at(1), 0), num(r.at(2), 0), num(r.at(3), 0));
            el.text = e.value("text").toString();
            el.font = fontFrom(e.value("font").toObject());
            el.colour = QColor(e.value("colour").toString(QStringLiteral("#000000")));
            el.fill = QColor(e.value("fill").toString(QStringLiteral("#ffffff")));
            el.align = Qt::Alignment(e.value("align").toInt(int(Qt::AlignLeft | Qt::AlignVCenter)));
            el.field = e.value("field").toString();
            // A missing calc reads as "sum", but an unknown name gives -1, which max lifts to 0,
            // i.e. Count; an unknown shape likewise becomes Rectangle.
            el.calc = ReportElement::CalcKind(std::max(0, kindIndex(kCalcKinds, e.value("calc").toString("sum"))));
            el.shape =
                ReportElement::ShapeKind(std::max(0, kindIndex(kShapeKinds, e.value("shape").toString("rectangle"))));
            // The picture is stored as base64 text; a missing key decodes to an empty array.
            el.image = QByteArray::fromBase64(e.value("image").toString().toLatin1());
            // Decimals are kept within 0 to 10, e.g. 12 becomes 10 and -1 becomes 0.
            el.decimals = std::clamp(e.value("decimals").toInt(2), 0, 10);
            band.elements << el;
        }
        l.bands << band;
    }
    return l;
}

// Writes every key ParseReportLayout reads, with enums as the names of the kind arrays, so a saved
// layout loads back equal apart from values JSON cannot hold.
void SaveReportLayout(const ReportLayout &l, const QString &file)
{
    QJsonArray bands;
    for (const ReportBand &b : l.bands) {
        QJsonArray elements;
        for (const ReportElement &e : b.elements) {
            elements.append(QJsonObject{{"kind", kElementKinds[e.kind]},
                                        {"rect", QJsonArray{e.rect.x(), e.rect.y(), e.rect.width(), e.rect.height()}},
                                        {"text", e.text},
                                        {"font", fontJson(e.font)},
                                        {"colour", e.colour.name()},
                                        {"fill", e.fill.name()},
                                        {"align", int(e.align)},
                                        {"field", e.field},
                                        {"calc", kCalcKinds[e.calc]},
                                        {"shape", kShapeKinds[e.shape]},
                                        {"image", QString::fromLatin1(e.image.toBase64())},
                                        {"decimals", e.decimals}});
        }
        // The band's kind is written by name from kBandKinds, the same array the loader searches.
        bands.append(QJsonObject{{"kind", kBandKinds[b.kind]}, {"height", b.height}, {"elements", elements}});
    }
    QJsonArray fields, sort, filter;
    for (const QString &f : l.data.fields)
        fields.append(f);
    for (const ReportSortKey &k : l.data.sort)
        sort.append(QJsonObject{{"field", k.field}, {"descending", k.descending}});
    for (const ReportFilterTerm &t : l.data.filter)
        filter.append(QJsonObject{{"field", t.field}, {"op", t.op}, {"value", t.value}});
    const QJsonObject o{
        {"format", "scada-report"},
        {"data", QJsonObject{{"table", l.data.table},
                             {"fields", fields},
                             {"sort", sort},
                             {"filter", filter},
                             {"group", l.data.groupField}}},
        {"version", ReportLayout::kVersion},
        {"name", l.name},
        {"page", QJsonObject{{"width", l.pageSize.width()}, {"height", l.pageSize.height()}, {"margin", l.margin}}},
        {"bands", bands}};
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, write or commit leaves any existing file untouched before EFCreateError is thrown.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(file));
}

} // namespace scada
