#include "HistoryCommands.h"

#include "common/Errors.h"
#include "history/HistoryQuery.h"
#include "history/ResultTableModel.h"
#include "reports/BuiltInReports.h"
#include "store/Database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <functional>
#include <optional>
#include <vector>

namespace scada::ctl {

namespace {

struct Options {
    QString dir;
    QDateTime from;
    QDateTime to;
    QHash<QString, QString> values; // option name without dashes -> value
};

// Parses DIR and --name value pairs; the allowed names and, per name, the
// allowed values (empty = any). Returns an error text, empty when fine.
QString parse(const QStringList &args, const QHash<QString, QStringList> &allowed, Options &o)
{
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return QStringLiteral("a plant folder is required");
    o.dir = args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--")))
            return QStringLiteral("unexpected argument ") + a;
        const QString name = a.mid(2);
        if (name != QLatin1String("from") && name != QLatin1String("to") && !allowed.contains(name))
            return QStringLiteral("unknown option ") + a;
        if (i + 1 >= args.size())
            return a + QStringLiteral(" needs a value");
        const QString value = args[++i];
        if (o.values.contains(name))
            return a + QStringLiteral(" given twice");
        const QStringList choices = allowed.value(name);
        if (!choices.isEmpty() && !choices.contains(value))
            return a + QStringLiteral(" takes ") + choices.join(QLatin1Char('|'));
        o.values.insert(name, value);
    }
    for (const char *end : {"from", "to"}) {
        const QString name = QString::fromLatin1(end);
        if (!o.values.contains(name))
            return QStringLiteral("--") + name + QStringLiteral(" is required");
        const QDateTime t = QDateTime::fromString(o.values.value(name), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid())
            return QStringLiteral("--") + name + QStringLiteral(" takes \"YYYY-MM-DD HH:MM:SS\"");
        (name == QLatin1String("from") ? o.from : o.to) = t;
    }
    return {};
}

bool needsQuotes(const QString &v)
{
    for (const QChar c : v)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    return false;
}

void appendCsvField(QString &line, const QString &v)
{
    if (!needsQuotes(v)) {
        line += v;
        return;
    }
    QString q = v;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    line += QLatin1Char('"') + q + QLatin1Char('"');
}

QString csvField(const QString &v)
{
    QString out;
    appendCsvField(out, v);
    return out;
}

// Numbers, booleans and NULL are written as the grid shows them; texts are
// quoted where CSV needs it.
bool writtenAsShown(const FieldDef &f)
{
    return f.type == FieldType::Bool || f.type == FieldType::Float || f.type == FieldType::Int16 ||
           f.type == FieldType::Int32;
}

// Writes the rows of a query as CSV as they are read; rows, when given,
// receives each row's display texts by field (for a report).
void writeCsv(Database &db, const QString &templateTable, QTextStream &out,
              const std::function<void(const std::function<void(const QSqlQuery &)> &)> &read,
              QList<QHash<QString, QString>> *rows_ = nullptr)
{
    const TableDef def = db.layout(templateTable);
    QStringList header;
    std::vector<char> asShown;
    for (const FieldDef &f : def.fields) {
        header << csvField(f.name);
        asShown.push_back(writtenAsShown(f));
    }
    out.setEncoding(QStringConverter::Utf8);
    out << header.join(QLatin1Char(',')) << '\n';
    QString line; // kept between rows with its capacity
    read([&](const QSqlQuery &row) {
        line.truncate(0);
        QHash<QString, QString> shown;
        for (int i = 0; i < def.fields.size(); ++i) {
            const FieldDef &f = def.fields[i];
            const QVariant v = row.value(i);
            if (i)
                line += QLatin1Char(',');
            if (asShown[size_t(i)] || v.isNull())
                line += ResultTableModel::displayText(f, v);
            else
                appendCsvField(line, v.toString());
            if (rows_)
                shown.insert(f.name, ResultTableModel::displayText(f, v));
        }
        if (rows_)
            rows_->append(shown);
        line += QLatin1Char('\n');
        out << line;
    });
    out.flush();
}

void condition(const Options &o, const char *name, bool &ticked, QString &text)
{
    const QString key = QString::fromLatin1(name);
    if (o.values.contains(key)) {
        ticked = true;
        text = o.values.value(key);
    }
}

// Opens the plant's database without creating one; null when none is usable.
std::unique_ptr<Database> openPlant(const QString &dir, QTextStream &err)
{
    auto db = std::make_unique<Database>(dir);
    if (!QFileInfo(db->filePath()).isFile()) {
        err << "scadactl: no database at " << db->filePath() << "\n";
        return nullptr;
    }
    if (!db->open()) {
        err << "scadactl: cannot open " << db->filePath() << ": " << db->lastError() << "\n";
        return nullptr;
    }
    return db;
}

int runQuery(const QString &command, const QStringList &args, const QHash<QString, QStringList> &allowed,
             const QString &templateTable, QTextStream &err,
             const std::function<void(Database &, const Options &, QTextStream &)> &run)
{
    Options o;
    const QString problem = parse(args, allowed, o);
    if (!problem.isEmpty()) {
        err << "scadactl " << command << ": " << problem << "\n";
        return 2;
    }
    std::unique_ptr<Database> db = openPlant(o.dir, err);
    if (!db)
        return 1;
    if (!db->hasTable(templateTable)) {
        err << "scadactl: the database has no table " << templateTable << "\n";
        return 1;
    }
    try {
        run(*db, o, err);
    } catch (const ScadaError &e) {
        err << "scadactl: " << e.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int RunSoe(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QHash<QString, QStringList> allowed{
        {"station", {}},          {"unit", {}}, {"point", {}}, {"change", {"on", "off"}}, {"level", {}},
        {"alarm", {"on", "off"}}, {"pdf", {}}};
    return runQuery("soe", args, allowed, QStringLiteral("YxDataTable"), err,
                    [&out](Database &db, const Options &o, QTextStream &err) {
                        EventQuery q(db, true);
                        EventConditions &c = q.conditions;
                        condition(o, "station", c.station, c.stationText);
                        condition(o, "unit", c.unit, c.unitText);
                        condition(o, "point", c.point, c.pointText);
                        condition(o, "level", c.level, c.levelText);
                        c.stateChange = o.values.contains("change");
                        c.stateIndex = o.values.value("change") == "off" ? 1 : 0;
                        c.alarm = o.values.contains("alarm");
                        c.alarmIndex = o.values.value("alarm") == "off" ? 1 : 0;
                        q.window = {o.from.date(), o.from.time(), o.to.date(), o.to.time()};
                        q.onTableFailed = [&err](const QString &table, const QString &why) {
                            err << "scadactl: Failed to Open YxDataTable.db table ! (" << table << ": " << why << ")\n";
                        };
                        const bool pdf = o.values.contains("pdf");
                        QList<QHash<QString, QString>> rows;
                        writeCsv(
                            db, QStringLiteral("YxDataTable"), out, [&q](const auto &onRow) { q.StreamEvents(onRow); },
                            pdf ? &rows : nullptr);
                        if (pdf) {
                            const ReportLayout layout = YxReport();
                            const ReportData data{[&rows] { return int(rows.size()); },
                                                  [&rows](int r, const QString &f) { return rows[r].value(f); }};
                            const QString file = o.values.value("pdf");
                            if (!WriteReportPdf(layout, LayOutReport(layout, data, QDateTime::currentDateTime()), file))
                                throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(file));
                        }
                    });
}

int RunYc(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QHash<QString, QStringList> allowed{{"station", {}}, {"unit", {}}, {"point", {}}};
    return runQuery("yc", args, allowed, QStringLiteral("YcDataTable"), err,
                    [&out](Database &db, const Options &o, QTextStream &err) {
                        AnalogQuery q(db, true);
                        AnalogConditions &c = q.conditions;
                        condition(o, "station", c.station, c.stationText);
                        condition(o, "unit", c.unit, c.unitText);
                        condition(o, "point", c.point, c.pointText);
                        q.window = {o.from.date(), o.from.time(), o.to.date(), o.to.time()};
                        q.onTableFailed = [&err](const QString &table, const QString &why) {
                            err << "scadactl: open failed! (" << table << ": " << why << ")\n";
                        };
                        writeCsv(db, QStringLiteral("YcDataTable"), out,
                                 [&q](const auto &onRow) { q.StreamSamples(onRow); });
                    });
}

} // namespace scada::ctl
