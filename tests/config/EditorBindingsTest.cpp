/*
 * Checks the pic-bindings command against the demo plant. Each test writes the demo plant into a
 * temporary folder, opens its database and loads the point model, in that order. The first test
 * runs the command on each demo picture and compares every CSV row with what BindingNames gives
 * for the same object read straight from the picture file. The second test gives BindingNames
 * hand-made objects with out-of-range numbers and checks which names stay empty.
 */
#include "BindingsCommands.h"
#include "DemoPlant.h"
#include "acquisition/PointModelLoader.h"
#include "pictures/PictureFile.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <QTextStream>
#include <gtest/gtest.h>

using namespace scada;

namespace {
// Treats an instrument object as point-bound only when it has an instrument whose kind is neither
// 8 nor 10; other kinds are expected to get an empty point name.
bool instrumentBound(const TfrView &o)
{
    // Callers pass only objects whose TypeCode is gtIoComp, which is what makes this downcast
    // valid.
    const auto &io = static_cast<const TfrIoCompView &>(o);
    return io.HasInstrument && io.InstrumentKind != 8 && io.InstrumentKind != 10;
}
} // namespace

TEST(PicBindings, DemoPicturesResolveEveryBoundObjectToNames)
{
    TempPlant dir;
    ASSERT_TRUE(scadactl::WriteDemoPlant(dir.path()).ok);
    Database db(dir.path());
    ASSERT_TRUE(db.open());
    const PointModel model = LoadPointModelFrom(db, dir.path(), nullptr);
    // Counts objects across all three pictures that must have station and unit names, so the final
    // check fails if no picture binds anything.
    int bound = 0;
    for (const char *name : {"Main.pic", "Pumps.pic", "Reservoir.pic"}) {
        SCOPED_TRACE(name);
        QString out, err;
        QTextStream o(&out), e(&err);
        // The arguments are the plant folder and the picture path; a nonzero exit code fails this
        // picture and prints the collected error text.
        ASSERT_EQ(ctl::RunPicBindings({dir.path(), dir.file(name)}, o, e), 0) << err.toStdString();
        // Without the flush, rows buffered in the QTextStream may not have reached out yet when it
        // is split.
        o.flush();
        // SkipEmptyParts drops the empty piece after the last newline, so the count is exactly the
        // header plus one row per object.
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.value(0), "ObjectName,TypeCode,BindStation,BindUnit,BindPoint,Station,Unit,Point");
        const PictureDocument doc = ReadPictureFile(dir.file(name));
        // Rows follow the file's object order, so row i + 1 belongs to Objects[i].
        ASSERT_EQ(lines.size(), qsizetype(doc.Objects.size()) + 1);
        for (size_t i = 0; i < doc.Objects.size(); ++i) {
            const TfrView &obj = *doc.Objects[i];
            const QStringList names = ctl::BindingNames(model, obj);
            EXPECT_TRUE(lines[qsizetype(i) + 1].startsWith(obj.ObjectName + ","));
            // Only the object name at the start and the three names at the end are compared; the
            // type and bind-number columns in between are not checked here.
            EXPECT_TRUE(lines[qsizetype(i) + 1].endsWith("," + names.join(',')))
                << lines[qsizetype(i) + 1].toStdString();
            // Digital and pulse objects are point-bound, memo objects only with LampMode 1, and
            // instrument objects only with a bound instrument; FTU objects get station and unit
            // names but no point name, and every other object must leave the point name empty.
            const bool pointBound = obj.TypeCode == gtYx || obj.TypeCode == gtYm ||
                                    (obj.TypeCode == gtMemo && static_cast<const TfrMemoView &>(obj).LampMode == 1) ||
                                    (obj.TypeCode == gtIoComp && instrumentBound(obj));
            if (pointBound || obj.TypeCode == gtFtu) {
                ++bound;
                EXPECT_FALSE(names[0].isEmpty()) << obj.ObjectName.toStdString();
                EXPECT_FALSE(names[1].isEmpty()) << obj.ObjectName.toStdString();
            }
            if (pointBound)
                EXPECT_FALSE(names[2].isEmpty()) << obj.ObjectName.toStdString();
            else
                EXPECT_TRUE(names[2].isEmpty()) << obj.ObjectName.toStdString();
        }
    }
    EXPECT_GT(bound, 0);
}

TEST(PicBindings, NumbersBeyondTheListsLeaveTheNamesEmpty)
{
    TempPlant dir;
    ASSERT_TRUE(scadactl::WriteDemoPlant(dir.path()).ok);
    Database db(dir.path());
    ASSERT_TRUE(db.open());
    const PointModel model = LoadPointModelFrom(db, dir.path(), nullptr);
    ASSERT_FALSE(model.stations.empty());
    // The first station's unit count is used to build a unit number just past its list.
    const int units = int(model.stations[0].units.size());
    struct Case {
        int type, station, unit, point;
        bool st, un, pt;
    };
    // The flags say which of the station, unit and point names must be non-empty. Numbers count
    // from 1, so 0 misses. For example, {gtYx, 1, units + 1, 1} keeps the station name but loses
    // both the unit and the point, because the point is looked up inside the unit. gtFtu never
    // gets a point name, and gtHot gets none at all.
    const Case cases[] = {
        {gtYx, 1, 1, 1, true, true, true},    {gtYx, 2, 1, 1, false, false, false},
        {gtYx, 0, 1, 1, false, false, false}, {gtYx, 1, units + 1, 1, true, false, false},
        {gtYx, 1, 1, 21, true, true, false},  {gtYm, 1, 1, 6, true, true, false},
        {gtFtu, 1, 1, 1, true, true, false},  {gtHot, 1, 1, 1, false, false, false},
    };
    for (const Case &c : cases) {
        // Builds a bare object of the case's type code; the assertion stops the test if that type
        // cannot be created.
        auto obj = CreateObject(c.type);
        ASSERT_TRUE(obj);
        obj->BindStation = uint16_t(c.station);
        obj->BindUnit = uint16_t(c.unit);
        obj->BindPoint = uint16_t(c.point);
        const QStringList n = ctl::BindingNames(model, *obj);
        EXPECT_EQ(!n[0].isEmpty(), c.st) << c.type << " " << c.station << c.unit << c.point;
        EXPECT_EQ(!n[1].isEmpty(), c.un) << c.type << " " << c.station << c.unit << c.point;
        EXPECT_EQ(!n[2].isEmpty(), c.pt) << c.type << " " << c.station << c.unit << c.point;
    }
}
