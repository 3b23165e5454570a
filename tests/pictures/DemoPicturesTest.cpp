// The demo plant's pictures: every object and instrument kind appears,
// links, GIFs and sounds resolve, and instruments bound to blocks name
// blocks the plant has.
#include "DemoPlant.h"
#include "acquisition/PointModel.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureTreeFile.h"
#include "store/Database.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMovie>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace scada;

TEST(DemoPictures, ThreeLinkedPicturesUseEveryKindBoundToThePlant)
{
    TempPlant plant;
    const scadactl::DemoPlantResult r = scadactl::WriteDemoPlant(plant.path());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QFile blocksFile(plant.file("Blocks.inf"));
    ASSERT_TRUE(blocksFile.open(QIODevice::ReadOnly));
    // Decoded once here; later lookups index this vector by BindUnit minus one, so unit 1 maps to
    // element 0.
    const std::vector<TBlocks> blocks = DecodeBlocksFile(blocksFile.readAll());

    const QStringList names{"Main.pic", "Pumps.pic", "Reservoir.pic"};
    QSet<int> codes, kinds;
    for (const QString &name : names) {
        QStringList errors;
        const PictureDocument doc = ReadPictureFile(plant.file(name), &errors);
        EXPECT_TRUE(errors.isEmpty()) << name.toStdString();
        for (const auto &o : doc.Objects) {
            codes << o->TypeCode;
            SCOPED_TRACE(name.toStdString() + " " + o->ObjectName.toStdString());
            // Every object on every picture must bind to station 1 and a unit from 1 to 6.
            EXPECT_EQ(o->BindStation, 1);
            EXPECT_GE(o->BindUnit, 1);
            EXPECT_LE(o->BindUnit, 6);
            // The dynamic_cast checks pick out link, GIF, sound and instrument objects; any other
            // object type skips them.
            if (auto *hot = dynamic_cast<const TfrHotView *>(o.get())) {
                EXPECT_TRUE(names.contains(hot->TargetPicture));
            }
            if (auto *gif = dynamic_cast<const TfrGifView *>(o.get())) {
                // GIF names are relative to the plant's giflib folder, and each GIF must be a
                // valid animation with more than one frame.
                QMovie movie(plant.file("giflib/" + gif->GifFile));
                EXPECT_TRUE(movie.isValid());
                EXPECT_GT(movie.frameCount(), 1);
            }
            if (auto *snd = dynamic_cast<const TfrVideoView *>(o.get())) {
                EXPECT_TRUE(QFile::exists(plant.file("Sound/" + snd->SoundFile)));
            }
            auto *io = dynamic_cast<const TfrIoCompView *>(o.get());
            if (!io)
                continue;
            kinds << io->InstrumentKind;
            // at() throws if a unit number lies past the decoded block lists.
            const TBlocks &list = blocks.at(size_t(io->BindUnit - 1));
            // Kinds 3 and 11 name their block through the 1-based BindPoint; because of the size_t
            // cast, a BindPoint of 0 wraps to a huge value and fails the check.
            if (io->InstrumentKind == 3 || io->InstrumentKind == 11) {
                EXPECT_LT(size_t(io->BindPoint - 1), list.size());
            }
            // Kind 9 carries its 1-based block number in the instrument's "Tag" entry instead of
            // BindPoint.
            if (io->InstrumentKind == 9) {
                EXPECT_LT(size_t(io->Instrument.value("Tag").toInt() - 1), list.size());
            }
        }
    }
    // The codes are gathered across all three pictures, so each type needs to appear on at least
    // one of them.
    for (int code : {gtMemo, gtPicture, gtLine, gtYx, gtHot, gtRunChart, gtIoComp, gtFtu, gtGif, gtNewShape, gtWmf,
                     gtVideo, gtYm, gtOle})
        EXPECT_TRUE(codes.contains(code)) << "type code " << code;
    // Instrument kinds 0 through 11 must each occur at least once.
    for (int kind = 0; kind < 12; ++kind)
        EXPECT_TRUE(kinds.contains(kind)) << "instrument kind " << kind;

    const TreeNodes tree = LoadTreeFile(plant.file("TreeView"));
    ASSERT_FALSE(tree.empty());
    QStringList listed;
    // The picture entries sit three levels down, under the first child of the first child of the
    // first root, and their order must match names exactly.
    for (const TreeNode &n : tree[0].children.at(0).children.at(0).children)
        listed << n.text;
    EXPECT_EQ(listed, names);
    // The threshold works out to 8000 * 2 * 20 = 320000 bytes.
    EXPECT_GT(QFile(plant.file("Sound.wav")).size(), 8000 * 2 * 20);
}

// Writing the demo plant again keeps what the station recorded there and the
// configuration as one set (not doubled); --fresh starts the database over.
TEST(DemoPlant, ExistingPlantKeepsItsHistoryUnlessFresh)
{
    TempPlant plant;
    ASSERT_TRUE(scadactl::WriteDemoPlant(plant.path()).ok);
    // Each call opens its own Database and yields -1 when the query returns no row.
    auto count = [&](const QString &sql) {
        Database db(plant.path());
        EXPECT_TRUE(db.open());
        QSqlQuery q = db.exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    };
    // The unit count from the first write is the baseline that later rewrites must keep.
    const int units = count("SELECT count(*) FROM FtuTable");
    {
        Database db(plant.path());
        ASSERT_TRUE(db.open());
        db.exec("CREATE TABLE YX20261211 AS SELECT * FROM YxDataTable");
        // Index is quoted because it is an SQL keyword.
        db.exec("INSERT INTO YX20261211 (\"Index\", FtuName) VALUES (1, 'Intake')");
    }
    ASSERT_TRUE(scadactl::WriteDemoPlant(plant.path()).ok);
    EXPECT_EQ(count("SELECT count(*) FROM YX20261211"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM FtuTable"), units);
    // MainTable must still hold a single row after the rewrite.
    EXPECT_EQ(count("SELECT count(*) FROM MainTable"), 1);

    // The third argument true is the fresh case: the added table must be gone, while the unit
    // count still matches the baseline.
    ASSERT_TRUE(scadactl::WriteDemoPlant(plant.path(), 0, true).ok);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'YX20261211'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM FtuTable"), units);
}

TEST(DemoPlant, AGeneratedPlantPollsEveryOneOfItsUnits)
{
    TempPlant plant;
    const scadactl::DemoPlantResult r = scadactl::WriteDemoPlant(plant.path(), 61);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    Database db(plant.path());
    ASSERT_TRUE(db.open());
    const QList<QVariantMap> units = db.rows("FtuTable");
    ASSERT_EQ(units.size(), 61);
    QSet<QString> names;
    for (int i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        // Addresses run 1, 2, 3, … in row order, and every unit has Mark set to 1.
        EXPECT_EQ(units[i].value("FtuAddress").toInt(), i + 1);
        EXPECT_EQ(units[i].value("Mark").toInt(), 1);
        names << units[i].value("FtuName").toString();
    }
    // All 61 names must be distinct, and the first unit keeps the name Intake.
    EXPECT_EQ(names.size(), 61);
    EXPECT_EQ(units[0].value("FtuName").toString(), "Intake");

    QFile sim(r.simulatorPlant);
    ASSERT_TRUE(sim.open(QIODevice::ReadOnly));
    // If the file does not parse as JSON, the "units" value is missing, so the array is empty and
    // the size assertion fails.
    const QJsonArray simUnits = QJsonDocument::fromJson(sim.readAll()).object().value("units").toArray();
    ASSERT_EQ(simUnits.size(), 61);
    for (int i = 0; i < simUnits.size(); ++i) {
        EXPECT_EQ(simUnits[i].toObject().value("address").toInt(), i + 1);
        EXPECT_FALSE(simUnits[i].toObject().value("split").toBool()); // every reply in one piece
    }
    QFile blocksFile(plant.file("Blocks.inf"));
    ASSERT_TRUE(blocksFile.open(QIODevice::ReadOnly));
    // Blocks.inf must hold one block list for each generated unit.
    EXPECT_EQ(DecodeBlocksFile(blocksFile.readAll()).size(), 61u);
}
