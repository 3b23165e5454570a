/*
 * Checks HistoryCsv, which writes rows of a prepared SQLite statement as CSV, against Qt as the
 * reference. The first test compares AppendShortestNumber with QString::number's shortest form
 * over special values, values around each switch between decimal and exponent form, and random bit
 * patterns. The second stores many literal forms in every declared field type and steps a
 * QSqlQuery and a raw sqlite3 statement over the same rows in rowid order. For each row it
 * compares storedValue with the driver's QVariant, appendRow with the line built here from the
 * driver values, and shownRow with ResultTableModel's display texts.
 */
#include "history/HistoryCsv.h"
#include "history/ResultTableModel.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <QDir>
#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cfloat>
#include <cmath>

using namespace scada;

namespace {

TEST(HistoryCsv, NumbersReadAsQtWritesThem)
{
    // Signed zeros, infinities, NaN, the smallest subnormal, the normal extremes, and 0.1 + 0.2,
    // which needs seventeen significant digits.
    std::vector<double> values{0.0, -0.0, INFINITY, -INFINITY, NAN, 5e-324, DBL_MIN, DBL_MAX, 0.1 + 0.2};
    // around every switch between the decimal and the exponent form
    for (int e = -30; e <= 30; ++e) {
        for (double m : {1.0, 1.5, 12.0, 123.0, 1234.5, 1234567.0, 9.875, 100.0}) {
            // Each mantissa, with both signs, at every power from 10^-30 to 10^30.
            values.push_back(m * std::pow(10.0, e));
            values.push_back(-m * std::pow(10.0, e));
        }
    }
    // Fixed seed 27, so the same values come up on every run.
    QRandomGenerator rng(27);
    for (int i = 0; i < 100000; ++i) {
        // Random 64-bit patterns reach any double, NaN payloads and subnormals included; the next
        // line adds short decimals of up to seven digits with zero to eight decimal places.
        values.push_back(std::bit_cast<double>(rng.generate64()));
        values.push_back(double(rng.bounded(2000000) - 1000000) / std::pow(10.0, rng.bounded(9)));
    }
    int wrong = 0;
    for (const double v : values) {
        std::string out;
        AppendShortestNumber(out, v);
        const std::string qt = QString::number(v, 'g', QLocale::FloatingPointShortest).toStdString();
        // Only the first five mismatches are reported, while wrong counts them all.
        if (out != qt && ++wrong <= 5)
            ADD_FAILURE() << "value " << qt << " written as " << out;
    }
    EXPECT_EQ(wrong, 0);
}

// Every stored form in every field type reads as Qt's SQLite driver gives
// it, and is written as the grid shows it (numbers, booleans, NULL) or as
// its text quoted for CSV.
TEST(HistoryCsv, EveryStoredFormAsTheGridShowsIt)
{
    TempPlant dir;
    QDir(dir.path()).mkpath(QStringLiteral("Table"));
    Database db(dir.path());
    ASSERT_TRUE(db.open());
    // declared as the store declares its fields, without their range checks
    db.exec(QStringLiteral("CREATE TABLE forms (S TEXT(20), I16 SMALLINT, I32 INTEGER, F REAL, D DATE, T TIME, "
                           "B BOOLEAN, U)"));
    db.invalidateLayouts();
    // Each literal goes into all eight columns, so every stored form meets every declared type.
    const char *values[] = {"NULL",
                            "0",
                            "-7",
                            "9007199254740993",
                            "2.5",
                            "-0.000125",
                            "1e300",
                            "'plain'",
                            "'a,b'",
                            "'say \"x\"'",
                            "'two\nlines'",
                            "'cr\rhere'",
                            "'12'",
                            "'0.4'",
                            "'\u6e29\u5ea6 \U0001F600'",
                            "CAST(X'41FF' AS TEXT)",     // not UTF-8
                            "CAST(X'EFBFBF' AS TEXT)",   // U+FFFF
                            "CAST(X'EDA080' AS TEXT)",   // a surrogate
                            "CAST(X'C0AF' AS TEXT)",     // overlong
                            "CAST(X'F4908080' AS TEXT)", // above U+10FFFF
                            "CAST(X'E4B8' AS TEXT)",     // cut short
                            "X'00414243'",
                            "X'C3A92C'"};
    for (const char *v : values) {
        // For example, 2.5 becomes the list 2.5,2.5,2.5,2.5,2.5,2.5,2.5,2.5.
        const QString list = QStringList(8, QString::fromUtf8(v)).join(QLatin1Char(','));
        db.exec(QStringLiteral("INSERT INTO forms VALUES (") + list + QLatin1Char(')'));
    }
    const TableDef layout = db.layout(QStringLiteral("forms"));
    // TEXT(20), SMALLINT, INTEGER, REAL, DATE, TIME, BOOLEAN and a column with no type must map in
    // that order.
    const FieldType types[] = {FieldType::String, FieldType::Int16, FieldType::Int32, FieldType::Float,
                               FieldType::Date,   FieldType::Time,  FieldType::Bool,  FieldType::Untyped};
    ASSERT_EQ(layout.fields.size(), 8);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(layout.fields[c].type, types[c]) << c;

    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM forms ORDER BY rowid"));
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.sqliteHandle(), "SELECT * FROM forms ORDER BY rowid", -1, &st, nullptr), SQLITE_OK);
    // a file that keeps its text as UTF-16 reads every text the slow way
    const HistoryCsv csv(layout, true), utf16(layout, false);
    for (const char *v : values) {
        SCOPED_TRACE(v);
        ASSERT_TRUE(q.next());
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        QString expected;
        QStringList shown;
        for (int c = 0; c < layout.fields.size(); ++c) {
            const FieldDef &f = layout.fields[c];
            const QVariant driver = q.value(c);
            const QVariant ours = HistoryCsv::storedValue(st, c);
            EXPECT_EQ(ours.typeId(), driver.typeId()) << f.name.toStdString();
            EXPECT_EQ(ours, driver) << f.name.toStdString();
            QString text;
            // Booleans, reals and whole numbers, and NULL in any field, are written as the grid
            // shows them. Other values are written as the driver's text, quoted with inner quotes
            // doubled when they hold a comma, quote, CR or LF.
            const bool asShown = f.type == FieldType::Bool || f.type == FieldType::Float ||
                                 f.type == FieldType::Int16 || f.type == FieldType::Int32;
            if (asShown || driver.isNull()) {
                text = ResultTableModel::displayText(f, driver);
            } else {
                text = driver.toString();
                if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                    text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
                    text =
                        QLatin1Char('"') + text.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
            }
            expected += (c ? QStringLiteral(",") : QString()) + text;
            shown << ResultTableModel::displayText(f, driver);
        }
        std::string line;
        csv.appendRow(st, line);
        // appendRow writes UTF-8 bytes, so the expected line is encoded before comparing.
        EXPECT_EQ(QByteArray::fromStdString(line), (expected + QLatin1Char('\n')).toUtf8());
        std::string slow;
        utf16.appendRow(st, slow);
        EXPECT_EQ(slow, line);
        EXPECT_EQ(csv.shownRow(st), shown);
    }
    sqlite3_finalize(st);
    // The header is the field names joined by commas and ended with a newline.
    EXPECT_EQ(csv.header(), "S,I16,I32,F,D,T,B,U\n");
}

} // namespace
