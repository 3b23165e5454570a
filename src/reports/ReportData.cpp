// The data source of a report: the rows of one table read with a bound
// filter, sorted and grouped, and a value's text as a report shows it.
#include "reports/ReportEngine.h"

#include "common/Errors.h"
#include "store/Database.h"

#include <algorithm>
#include <memory>

namespace scada {

// Null gives an empty string. Dates print as yyyy-MM-dd and times as HH:mm:ss, doubles use
// QString::number's default form (so 2.50 prints as 2.5), and anything else uses QVariant's
// toString.
QString ReportValueText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble());
    default:
        return v.toString();
    }
}

ReportData LoadReportData(const Database &db, const ReportDataSettings &s)
{
    ReportData out;
    // A blank table name gives a source with no rows rather than an error.
    if (s.table.trimmed().isEmpty()) {
        out.rowCount = [] { return 0; };
        out.value = [](int, const QString &) { return QString(); };
        return out;
    }
    const TableDef def = db.layout(s.table);
    // An unknown table, field or filter operator throws EDBEngineError before any row is read.
    if (!def.isValid())
        throw EDBEngineError(QStringLiteral("Table does not exist: ") + s.table);
    auto checkField = [&](const QString &f) {
        if (def.fieldIndex(f) < 0)
            throw EDBEngineError(QStringLiteral("Field \"%1\" not found in table %2").arg(f, s.table));
    };
    static const QStringList ops{"=", "<>", "<", "<=", ">", ">=", "like"};
    QStringList where;
    QVariantList args;
    for (const ReportFilterTerm &t : s.filter) {
        checkField(t.field);
        // The operator is compared trimmed and in lower case, so " LIKE " matches like.
        const QString op = t.op.trimmed().toLower();
        if (!ops.contains(op))
            throw EDBEngineError(QStringLiteral("Unknown filter operator: ") + t.op);
        where << QuoteIdentifier(def.fields[def.fieldIndex(t.field)].name) + QLatin1Char(' ') + op +
                     QStringLiteral(" ?");
        const FieldDef &f = def.fields[def.fieldIndex(t.field)];
        // a value of the field's type compares as the field's values do
        QVariant v = t.value;
        // Values for like stay as written. Other values are converted to the field's storage form,
        // and are kept as given when that conversion throws.
        if (op != QLatin1String("like")) {
            try {
                v = Database::toStorage(f, t.value);
            } catch (const std::exception &) {
                v = t.value;
            }
        }
        args << v;
    }
    for (const ReportSortKey &k : s.sort)
        checkField(k.field);
    if (!s.groupField.isEmpty())
        checkField(s.groupField);
    // Terms are joined with AND, each with one ? bound in order from args; an empty filter passes
    // an empty condition string.
    auto rows = std::make_shared<QList<QVariantMap>>(db.rows(s.table, where.join(QStringLiteral(" AND ")), args));
    QList<ReportSortKey> keys;
    // The group field leads as an ascending key, so a group's rows come together. A sort key on
    // that same field, in any letter case, is dropped.
    if (!s.groupField.isEmpty())
        keys << ReportSortKey{s.groupField, false};
    for (const ReportSortKey &k : s.sort)
        if (k.field.compare(s.groupField, Qt::CaseInsensitive) != 0)
            keys << k;
    // rows(): keys are the declared names
    for (ReportSortKey &k : keys)
        k.field = def.fields[def.fieldIndex(k.field)].name;
    // The sort is stable, so rows equal on every key keep the order rows() gave them. A null sorts
    // first when ascending and last when descending, and values that QVariant cannot order fall
    // through to the next key.
    if (!keys.isEmpty())
        std::stable_sort(rows->begin(), rows->end(), [&keys](const QVariantMap &a, const QVariantMap &b) {
            for (const ReportSortKey &k : keys) {
                const QVariant &x = a.value(k.field);
                const QVariant &y = b.value(k.field);
                if (x.isNull() != y.isNull())
                    return k.descending ? y.isNull() : x.isNull(); // empty values first when ascending
                const QPartialOrdering c = QVariant::compare(x, y);
                if (c == QPartialOrdering::Less)
                    return !k.descending;
                if (c == QPartialOrdering::Greater)
                    return k.descending;
            }
            return false;
        });
    // field names as the layout writes them, any letter case
    auto names = std::make_shared<QHash<QString, QString>>();
    // Maps each lower-case name to its declared name, so a layout's Station or STATION finds the
    // same column; names not in the table are looked up as written.
    for (const FieldDef &f : def.fields)
        names->insert(f.name.toLower(), f.name);
    // The two closures share the rows and the names, which live as long as the closures do.
    out.rowCount = [rows] { return int(rows->size()); };
    out.value = [rows, names](int row, const QString &field) {
        // A row outside 0 to rowCount - 1 gives an empty string.
        if (row < 0 || row >= rows->size())
            return QString();
        return ReportValueText(rows->at(row).value(names->value(field.toLower(), field)));
    };
    return out;
}

} // namespace scada
