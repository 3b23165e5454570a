/*
 * Runs the soe and yc commands in-process through ctl::RunSoe and ctl::RunYc, with their output
 * and error streams captured as strings. It checks the CSV they print, the PDF report, a refused
 * output and the exit codes. A HistoryPlant supplies a database directory, and the shared event
 * case table gives each filter combination with its expected rows and failure count. The CSV is
 * parsed back field by field, so quoted commas, quotes and line breaks compare as values, not as
 * raw text.
 */
#include "HistoryCommands.h"
#include "EventCases.h"

#include <QBuffer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

struct CtlRun {
    // Starts at -1, so a code the command never set cannot pass for success.
    int code = -1;
    QString out;
    QString err;
};

CtlRun soe(const QStringList &args, bool yc = false)
{
    CtlRun r;
    QTextStream out(&r.out), err(&r.err);
    // yc picks RunYc. Both streams are flushed afterwards so the strings hold everything written
    // before the return.
    r.code = yc ? ctl::RunYc(args, out, err) : ctl::RunSoe(args, out, err);
    out.flush();
    err.flush();
    return r;
}

// RFC 4180 records of a text.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Inside quotes a doubled quote is one quote, a single quote ends the quoting, and commas and
    // line breaks are plain text. Outside quotes a comma ends a field and \n ends a record. A \r
    // outside quotes stays in the field, and anything after the last \n is dropped. For example,
    // "a""b",c followed by \n gives the fields a"b and c.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

QStringList caseArgs(const QString &dir, const EventCase &c)
{
    // Directory and the time range come first, then each optional filter the case sets, in a fixed
    // order.
    QStringList a{dir, "--from", c.from, "--to", c.to};
    const std::pair<const char *, const std::optional<QString> *> opts[] = {
        {"--station", &c.station}, {"--unit", &c.unit},   {"--point", &c.point},
        {"--change", &c.change},   {"--level", &c.level}, {"--alarm", &c.alarm}};
    // Each pair holds a flag name and a pointer to the case's optional value; only values that are
    // present add the flag and its text.
    for (const auto &[name, value] : opts)
        if (*value)
            a << name << **value;
    return a;
}

TEST(ScadactlSoe, CaseTable)
{
    HistoryPlant p;
    FillCaseEvents(p);
    for (const EventCase &c : EventCaseTable()) {
        SCOPED_TRACE(c.name);
        const CtlRun r = soe(caseArgs(p.dir.path(), c));
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QList<QStringList> rows = parseCsv(r.out);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows[0].join(','),
                  "Index,Station,FtuName,Point,Riqi,Shijian,Property,StateChange,Level,Days,AlarmOn");
        QStringList keys;
        // The key is built from the Riqi, Shijian, Station and Point columns (4, 5, 1 and 3), so
        // the order of rows is checked as well as their content.
        for (int i = 1; i < rows.size(); ++i)
            keys << rows[i][4] + ' ' + rows[i][5] + ' ' + rows[i][1] + '/' + rows[i][3];
        EXPECT_EQ(keys, c.expected);
        // The open-failure message must appear exactly as many times as the case expects.
        EXPECT_EQ(r.err.count("Failed to Open YxDataTable.db table !"), c.failures) << r.err.toStdString();
    }
    // No tempyx table is left in the database, so the command wrote nothing there.
    EXPECT_FALSE(p.db.hasTable("tempyx")); // read only
}

TEST(ScadactlSoe, CsvFormsOfValues)
{
    HistoryPlant p;
    // A null AlarmOn prints as an empty field, and true and false print as True and False.
    p.addEvent({1, "A,B", "U1", "P1", kD1, "08:00:00", "from Off to On", 2, 30, QVariant()});
    p.addEvent({2, "Quote\"d", "U1", "P2", kD1, "08:00:01", "from On to Off", 1, 30, true});
    p.addEvent({3, "Plain", "U1", "P3", kD1, "08:00:02", "from On to Off", 1, 30, false});
    const CtlRun r = soe({p.dir.path(), "--from", "2024-03-01 00:00:00", "--to", "2024-03-01 23:59:59"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Index,Station,FtuName,Point,Riqi,Shijian,Property,StateChange,Level,Days,AlarmOn\n"
                     "1,\"A,B\",U1,P1,2024-03-01,08:00:00,Normal,from Off to On,2,30,\n"
                     "2,\"Quote\"\"d\",U1,P2,2024-03-01,08:00:01,Normal,from On to Off,1,30,True\n"
                     "3,Plain,U1,P3,2024-03-01,08:00:02,Normal,from On to Off,1,30,False\n");

    // Awkward values written as another program may have left them: a line
    // break and a quote in a name, text that is not UTF-8, whole numbers at
    // the ends of 32 bits, a real and text in whole-number and boolean
    // fields (rows come in key order).
    const QString yx = StripDbSuffix(DailyTableName(1, kD1));
    // A raw INSERT skips addEvent's typing. It stores whole numbers at both 32-bit limits and NULL
    // Property and StateChange, which print as empty fields. It also stores 1.5 in Days, which
    // prints as 1.5, and 7 in AlarmOn, which prints True.
    p.db.exec("INSERT INTO \"" + yx +
              "\" VALUES (2147483647, 'Two\nlines', 'say \"hi\"', '\u6e29\u5ea6', '2024-03-01', '08:00:03', NULL, "
              "NULL, -2147483648, 1.5, 7)");
    // Text that is not UTF-8 prints with a replacement character. An empty name stays empty and a
    // single space is kept. a\rb is quoted because of the \r, text 12 in Level prints 12, and 0.4
    // in AlarmOn prints False.
    p.db.exec("INSERT INTO \"" + yx +
              "\" VALUES (4, CAST(X'41FF' AS TEXT), '', ' ', '2024-03-01', '08:00:04', 'a\rb', '', '12', 30, 0.4)");
    const CtlRun w = soe({p.dir.path(), "--from", "2024-03-01 08:00:03", "--to", "2024-03-01 23:59:59"});
    ASSERT_EQ(w.code, 0);
    EXPECT_EQ(w.out.toStdString(),
              "Index,Station,FtuName,Point,Riqi,Shijian,Property,StateChange,Level,Days,AlarmOn\n"
              "4,A\ufffd,, ,2024-03-01,08:00:04,\"a\rb\",,12,30,False\n"
              "2147483647,\"Two\nlines\",\"say \"\"hi\"\"\",\u6e29\u5ea6,2024-03-01,08:00:03,,,-2147483648,1.5,True\n");

    // yc values print in the shortest form that reads back the same: plain decimals where short,
    // otherwise 1e-05 or 1.5e+21. Flag is empty here.
    p.addSample(1, "N", "U1", "Ia", kD1, "09:00:00", 0.1, 1);
    p.addSample(2, "N", "U1", "Ia", kD1, "09:00:01", 230, 0);
    p.addSample(3, "N", "U1", "Ia", kD1, "09:00:02", -0.000125, 0);
    p.addSample(4, "N", "U1", "Ia", kD1, "09:00:03", -1e-5, 0);
    p.addSample(5, "N", "U1", "Ia", kD1, "09:00:04", 1.5e21, 0);
    p.addSample(6, "N", "U1", "Ia", kD1, "09:00:05", 1234567.25, 0);
    const CtlRun y =
        soe({p.dir.path(), "--from", "2024-03-01 00:00:00", "--to", "2024-03-01 23:59:59", "--unit", "All"}, true);
    ASSERT_EQ(y.code, 0) << y.err.toStdString();
    EXPECT_EQ(y.out, "Index,Station,FtuName,PointName,Riqi,Shijian,Value,SjType,Flag\n"
                     "1,N,U1,Ia,2024-03-01,09:00:00,0.1,1,\n"
                     "2,N,U1,Ia,2024-03-01,09:00:01,230,0,\n"
                     "3,N,U1,Ia,2024-03-01,09:00:02,-0.000125,0,\n"
                     "4,N,U1,Ia,2024-03-01,09:00:03,-1e-05,0,\n"
                     "5,N,U1,Ia,2024-03-01,09:00:04,1.5e+21,0,\n"
                     "6,N,U1,Ia,2024-03-01,09:00:05,1234567.25,0,\n");
}

TEST(ScadactlSoe, PdfRendersTheEventReport)
{
    HistoryPlant p;
    FillCaseEvents(p);
    const QString pdf = p.dir.file("soe.pdf");
    const CtlRun r = soe({p.dir.path(), "--from", "2024-03-01 00:00:00", "--to", "2024-03-03 23:59:59", "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(p.dir.read("soe.pdf").startsWith("%PDF"));
    // The CSV is still printed when a PDF is asked for.
    EXPECT_EQ(r.out.count('\n'), 10); // the CSV as well
    // A PDF path in a folder that does not exist fails the run with code 1.
    EXPECT_EQ(soe({p.dir.path(), "--from", "2024-03-01 00:00:00", "--to", "2024-03-01 00:00:00", "--pdf",
                   p.dir.file("no/dir/x.pdf")})
                  .code,
              1);
}

TEST(ScadactlSoe, AnOutputThatRefusesTheRowsFailsTheCommand)
{
    HistoryPlant p;
    FillCaseEvents(p);
    for (const bool yc : {false, true}) {
        // The buffer is opened read-only, so every write through out fails.
        QBuffer full; // read-only: every write fails, as on a full disk
        full.open(QIODevice::ReadOnly);
        QTextStream out(&full);
        QString errors;
        QTextStream err(&errors);
        const QStringList args{p.dir.path(), "--from", "2024-03-01 00:00:00", "--to", "2024-03-03 23:59:59"};
        // Both commands must notice the refused writes, return 1 and say so at the start of the
        // error text.
        EXPECT_EQ(yc ? ctl::RunYc(args, out, err) : ctl::RunSoe(args, out, err), 1);
        err.flush();
        EXPECT_TRUE(errors.startsWith("scadactl: cannot write the output")) << errors.toStdString();
    }
}

TEST(ScadactlSoe, ExitCodes)
{
    HistoryPlant p;
    const QString dir = p.dir.path();
    const QString from = "2024-03-01 00:00:00";
    struct {
        QStringList args;
        bool yc;
        int code;
    } cases[] = {
        {{dir, "--from", from, "--to", from}, false, 0},
        {{dir, "--from", from}, false, 2},
        {{dir, "--from", "2024-03-01", "--to", from}, false, 2},
        {{dir, "--from", from, "--to", from, "--change", "up"}, false, 2},
        {{dir, "--from", from, "--to", from, "--bogus", "x"}, false, 2},
        {{dir, "--from", from, "--to", from, "--level"}, false, 2},
        {{dir, "--from", from, "--to", from, "--level", "2"}, true, 2}, // yc has no level
        {{}, false, 2},
        {{dir + "/none", "--from", from, "--to", from}, false, 1},
        {{dir + "/none", "--from", from, "--to", from}, true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun r = soe(c.args, c.yc);
        EXPECT_EQ(r.code, c.code);
        // Error text appears exactly when the code is not 0, and a failed run prints no CSV at
        // all.
        EXPECT_EQ(r.err.isEmpty(), c.code == 0) << r.err.toStdString();
        if (c.code != 0) {
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
    // A failed open does not create the directory it was given.
    EXPECT_FALSE(QFileInfo::exists(dir + "/none")); // no database is created
}

} // namespace
