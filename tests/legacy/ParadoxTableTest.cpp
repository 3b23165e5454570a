// The Paradox reader against tables written by pxlib: every field type the
// old tables use, blank fields, code page 936 text, tables of many blocks,
// and damaged files refused with a reason.
#include "support/ParadoxWriter.h"
#include "support/TempDir.h"

#include "legacy/ParadoxTable.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::legacy;
using scada::test::PxField;

namespace {

// One field of each of the seven types the old tables use, with the sizes pxlib writes for them.
const QList<PxField> kSevenTypes = {{"Name", pxfAlpha, 20},  {"Small", pxfShort, 2}, {"Big", pxfLong, 4},
                                    {"Value", pxfNumber, 8}, {"Day", pxfDate, 4},    {"At", pxfTime, 4},
                                    {"On", pxfLogical, 1}};

// An unopenable file gives an empty array, which the reader refuses as too short.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Field i of record r of a table, decoded by its type (null when blank).
QVariant valueAt(const ParadoxTable &t, qint64 r, int i)
{
    QVariant out;
    qint64 at = 0;
    // Walks every record and decodes only the r-th, so each call costs a full pass over the table.
    t.forEachRecord([&](const char *rec) {
        if (at++ != r)
            return;
        const ParadoxField &f = t.fields()[i];
        const char *p = rec + f.offset;
        switch (f.type) {
        case PxAlpha: {
            const QByteArrayView b = ParadoxTable::alphaAt(p, f.size);
            // The view comes back without trailing spaces; when nothing is left the field is blank
            // and stays null.
            out = b.isEmpty() ? QVariant() : QVariant(fromCp936(b));
            break;
        }
        case PxShort:
        case PxLong:
            // Each decoder gives an empty optional for a blank field, which leaves out null.
            if (auto v = ParadoxTable::integerAt(p, f.size))
                out = *v;
            break;
        case PxNumber:
            if (auto v = ParadoxTable::numberAt(p))
                out = *v;
            break;
        case PxDate:
            if (auto v = ParadoxTable::dateAt(p))
                out = *v;
            break;
        case PxTime:
            if (auto v = ParadoxTable::timeAt(p))
                out = *v;
            break;
        case PxLogical:
            if (auto v = ParadoxTable::logicalAt(p))
                out = *v;
            break;
        }
    });
    return out;
}

} // namespace

TEST(ParadoxTable, ReadsEveryFieldTypeAsPxlibWroteIt)
{
    TempPlant dir;
    // Rows at the edges: extreme small integers, the first and last dates, a row of blanks, and
    // text with trailing spaces.
    const QList<QVariantList> rows = {
        {QString::fromUtf8("主变 10kV  "), 1, 2, 1.5, QDate(2005, 3, 12), QTime(0, 0, 0), true},
        {QString("x"), -32767, -2147483647, -0.25, QDate(1, 1, 1), QTime(23, 59, 59), false},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QString("z"), 0, 0, 0.0, QDate(9999, 12, 31), QTime(12, 0, 1), false},
    };
    ASSERT_TRUE(test::WriteParadoxTable(dir.file("t.db"), kSevenTypes, rows, 936));
    const QByteArray bytes = readAll(dir.file("t.db"));
    ParadoxTable t;
    ASSERT_TRUE(t.read(bytes)) << t.error().toStdString();
    EXPECT_EQ(t.codePage(), 936);
    ASSERT_EQ(t.fields().size(), 7);
    EXPECT_EQ(t.fields()[3].name, "Value");
    // Field lookup ignores case.
    EXPECT_EQ(t.fieldIndex("value"), 3);
    ASSERT_EQ(t.recordCount(), 4);
    const QList<QVariantList> want = {
        {QString::fromUtf8("主变 10kV"), 1, 2, 1.5, QDate(2005, 3, 12), QTime(0, 0, 0), true},
        rows[1],
        rows[2],
        rows[3],
    };
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 7; ++i) {
            const QVariant got = valueAt(t, r, i);
            // Null and non-null must agree before the values are compared as text.
            EXPECT_EQ(got.isNull(), want[r][i].isNull()) << "record " << r << " field " << i;
            if (!want[r][i].isNull())
                EXPECT_EQ(got.toString(), want[r][i].toString()) << "record " << r << " field " << i;
        }
}

TEST(ParadoxTable, FollowsTheBlockChainOfALargeTable)
{
    TempPlant dir;
    // Records of 4 + 8 = 12 bytes; 3000 of them fill many blocks.
    const qint64 n = 3000; // many blocks
    ASSERT_TRUE(
        test::WriteParadoxTable(dir.file("big.db"), {{"Index", pxfLong, 4}, {"Value", pxfNumber, 8}}, n, [](qint64 i) {
            return QVariantList{i + 1, i * 0.5};
        }));
    const QByteArray bytes = readAll(dir.file("big.db"));
    ParadoxTable t;
    ASSERT_TRUE(t.read(bytes)) << t.error().toStdString();
    ASSERT_EQ(t.recordCount(), n);
    qint64 expect = 1;
    bool inOrder = true;
    // Records must come back in the order written, which means following the chain of blocks;
    // expect ends one past n.
    t.forEachRecord([&](const char *rec) { inOrder = inOrder && *ParadoxTable::integerAt(rec, 4) == expect++; });
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expect, n + 1);
}

TEST(ParadoxTable, RefusesDamagedTablesWithAReason)
{
    TempPlant dir;
    ASSERT_TRUE(
        test::WriteParadoxTable(dir.file("t.db"), {{"Index", pxfLong, 4}, {"Name", pxfAlpha, 100}}, 200, [](qint64 i) {
            return QVariantList{i + 1, QString("row")};
        }));
    ASSERT_TRUE(test::WriteParadoxTable(dir.file("bytes.db"), {{"Index", pxfLong, 4}, {"Raw", pxfBytes, 8}}, 1,
                                        [](qint64) { return QVariantList{1}; }));
    const QByteArray good = readAll(dir.file("t.db"));
    // The header size, read as a little-endian 16-bit value from bytes 2 and 3; the first data
    // block starts there.
    const quint16 headerSize = quint16(uchar(good[2]) | uchar(good[3]) << 8);
    // A copy of the good file with bytes overwritten at one offset.
    const auto patched = [&](qsizetype at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Each damage, as its label names it, with a word the error must contain. The record size is
    // set to 16 against the 4 + 100 = 104 bytes the fields take.
    const struct {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"empty file", QByteArray(), "too few"},
        {"header only", good.left(0x40), "too few"},
        {"cut in the header", good.left(headerSize - 100), "header claims"},
        {"cut in the blocks", good.left(good.size() - 1000), "past the end"},
        {"block points back to itself", patched(headerSize, QByteArray("\x01\x00", 2)), "loops"},
        {"record count wrong", patched(6, QByteArray("\x07\x00\x00\x00", 4)), "header says"},
        {"block size", patched(5, QByteArray("\x05", 1)), "block size"},
        {"encrypted", patched(0x25, QByteArray("\x01\x02\x03\x04", 4)), "encrypted"},
        {"unknown field type", readAll(dir.file("bytes.db")), "type 0x18"},
        {"record size wrong", patched(0, QByteArray("\x10\x00", 2)), "the fields take"},
    };
    for (const auto &c : cases) {
        ParadoxTable t;
        EXPECT_FALSE(t.read(c.bytes)) << c.what;
        EXPECT_TRUE(t.error().contains(QLatin1String(c.reason))) << c.what << ": " << t.error().toStdString();
        // A refused table keeps no records.
        EXPECT_EQ(t.recordCount(), 0) << c.what;
    }
}
