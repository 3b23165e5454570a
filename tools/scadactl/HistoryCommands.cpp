/*
 * Implements the soe and yc history commands on one shared path. runQuery parses the arguments
 * with parse, opens the existing plant database with openPlant and checks that the command's
 * template table exists. It then calls the command's lambda, which copies the parsed options into
 * the query's conditions and time window and streams CSV through the writer from csvOutput. A
 * parse problem returns 2, an unusable database returns 1, and a ScadaError thrown inside the
 * lambda is printed and returns 1.
 */
#include "HistoryCommands.h"

#include "common/Errors.h"
#include "history/HistoryQuery.h"
#include "reports/BuiltInReports.h"
#include "store/Database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <functional>

namespace scada::ctl {

namespace {

// from and to are set only after every argument has parsed; values keeps every given option, from
// and to included, under its name without dashes.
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
    // The plant folder must be the first argument; a leading option is reported as a missing
    // folder rather than as an unknown option.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return QStringLiteral("a plant folder is required");
    o.dir = args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--")))
            return QStringLiteral("unexpected argument ") + a;
        const QString name = a.mid(2);
        // from and to are accepted by every command without appearing in allowed; allowed.value()
        // then yields an empty list, so any text passes here and the format is checked in the loop
        // below.
        if (name != QLatin1String("from") && name != QLatin1String("to") && !allowed.contains(name))
            return QStringLiteral("unknown option ") + a;
        if (i + 1 >= args.size())
            return a + QStringLiteral(" needs a value");
        const QString value = args[++i];
        // The value has already been consumed when a repeated name is rejected, so the message
        // names the option and not its value.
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
        // The format is strict: both the date and the time, with seconds, separated by one space;
        // anything else makes the QDateTime invalid.
        const QDateTime t = QDateTime::fromString(o.values.value(name), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid())
            return QStringLiteral("--") + name + QStringLiteral(" takes \"YYYY-MM-DD HH:MM:SS\"");
        (name == QLatin1String("from") ? o.from : o.to) = t;
    }
    return {};
}

// Hands the CSV bytes to the output's device as they come (the stream's
// own buffer goes first), or as text when the output is a string. A device
// that refuses them (a full disk) fails the command.
HistoryQuery::CsvWriter csvOutput(QTextStream &out)
{
    // Text already buffered in the stream is flushed first; otherwise it would appear after the
    // CSV bytes written straight to the device.
    out.flush();
    if (QIODevice *device = out.device()) {
        // A short write throws EInOutError out of the query with the device's error text, so a
        // full disk does not end with a silently truncated CSV.
        return [device](const char *data, qsizetype size) {
            if (device->write(data, size) != size)
                throw EInOutError(QStringLiteral("cannot write the output: ") + device->errorString());
        };
    }
    // A stream backed by a string has no device, so the bytes are decoded as UTF-8 and appended as
    // text; the writer keeps a reference to out.
    return [&out](const char *data, qsizetype size) { out << QString::fromUtf8(data, size); };
}

// Ticks the condition and copies its text only when the option was given; otherwise both keep the
// values the query started with.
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
    // isFile() also rejects a directory of that name, so open() is reached only when a regular
    // file is present.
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

// Returns 2 for a usage problem and 1 for a missing database, a missing template table or a
// ScadaError from run; run gets err so it can report tables that fail to open.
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
    // The template table is checked up front, so a database of another kind fails with one clear
    // message instead of inside the query.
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
    // Only change and alarm have fixed choices (on|off); the other options take free text and pdf
    // takes a file path.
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
                        // Presence ticks the condition and "off" selects index 1; for example
                        // --change off gives stateChange true and stateIndex 1, while leaving out
                        // --change gives false and 0.
                        c.stateChange = o.values.contains("change");
                        c.stateIndex = o.values.value("change") == "off" ? 1 : 0;
                        c.alarm = o.values.contains("alarm");
                        c.alarmIndex = o.values.value("alarm") == "off" ? 1 : 0;
                        // The window is passed as separate date and time parts taken from the two
                        // parsed values.
                        q.window = {o.from.date(), o.from.time(), o.to.date(), o.to.time()};
                        // A table that fails to open is only reported here; the callback does not
                        // throw, so streaming goes on and the command can still return 0.
                        q.onTableFailed = [&err](const QString &table, const QString &why) {
                            err << "scadactl: Failed to Open YxDataTable.db table ! (" << table << ": " << why << ")\n";
                        };
                        const bool pdf = o.values.contains("pdf");
                        QList<QStringList> rows;
                        // With --pdf each displayed row is also collected for the report; without
                        // it, nullptr means no row callback is passed.
                        q.StreamEvents(csvOutput(out), pdf ? std::function<void(const QStringList &)>(
                                                                 [&rows](const QStringList &shown) { rows << shown; })
                                                           : nullptr);
                        if (pdf) {
                            const ReportLayout layout = YxReport();
                            QHash<QString, int> columns;
                            // Each field name of YxDataTable's layout is mapped to its position,
                            // and cells are fetched by that position; a field not in the layout
                            // maps to -1, and value(-1) returns an empty string.
                            for (const FieldDef &f : db.layout(QStringLiteral("YxDataTable")).fields)
                                columns.insert(f.name, int(columns.size()));
                            // Both callbacks capture rows by reference, which stays valid because
                            // the report is laid out and written before this lambda returns.
                            const ReportData data{[&rows] { return int(rows.size()); },
                                                  [&rows, columns](int r, const QString &f) {
                                                      return rows[r].value(columns.value(f, -1));
                                                  }};
                            const QString file = o.values.value("pdf");
                            // The report is laid out with the current time, and a failed write
                            // throws EFCreateError naming the file.
                            if (!WriteReportPdf(layout, LayOutReport(layout, data, QDateTime::currentDateTime()), file))
                                throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(file));
                        }
                    });
}

int RunYc(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // yc takes only the three text conditions; it has no level, change, alarm or pdf options.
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
                        // Unlike soe, no row callback is passed, so the samples are only streamed
                        // as CSV.
                        q.StreamSamples(csvOutput(out));
                    });
}

} // namespace scada::ctl
