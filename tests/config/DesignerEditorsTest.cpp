// The designer's own editors: run chart, animated GIF, shape and image,
// opened through the registry as the designer opens them.
#include "EditorPlant.h"

#include "common/ByteStream.h"
#include "common/Colour.h"
#include "config/ui/ChartEditor.h"
#include "config/ui/DesignerEditors.h"
#include "config/ui/ImageEditor.h"

#include <QBuffer>
#include <QCheckBox>
#include <QGridLayout>
#include <QTabWidget>
#include <QTest>

using namespace scada;
using namespace scada::test;

namespace {

// A two-frame looping 1x1 GIF; colour gives its first palette entry.
QByteArray tinyGif(uint8_t colour = 0)
{
    const QByteArray frame = QByteArray::fromHex("21f904000a000000"
                                                 "2c000000000100010000"
                                                 "0202440100");
    QByteArray head = QByteArray::fromHex("01000100800000"
                                          "000000ffffff");
    // Only this byte differs between calls, so tinyGif(0) and tinyGif(0x40) give different files,
    // and the load tests can tell which one ended up in giflib.
    head[7] = char(colour);
    // The length 19 is given because the literal holds zero bytes, where a constructor that
    // measures by strlen would stop.
    return QByteArray("GIF89a") + head + QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19) + frame + frame +
           QByteArray("\x3b");
}

// The editor plant with the designer's editors and two more units of the
// first station: "T10" (position 4) with 10 analog rows and "T20"
// (position 5) with 20; their third channel is a digital one ("Yx").
struct DesignerPlant : EditorPlant {
    // The designer editors are registered with the plant's data module, folder, prompt and
    // choosers, so the dialogs take files and colours from the test.
    DesignerPlant()
    {
        RegisterDesignerEditors(registry, EditorContext{data.get(), dir.path(), &prompt, &choosers});
        // Indexes run on across both units: T10 gets 1000 to 1009 and T20 gets 1010 to 1029.
        // OffIndex starts again at 1 for each unit.
        int index = 1000;
        for (const auto &[unit, rows] : {std::pair{QStringLiteral("T10"), 10}, std::pair{QStringLiteral("T20"), 20}}) {
            InsertUnit(db, "North", unit, index, 1);
            for (int p = 1; p <= rows; ++p)
                InsertPoint(db, "YcTable", "North", unit, QStringLiteral("%1-ch%2").arg(unit).arg(p),
                            {{"Index", index++}, {"OffIndex", p}, {"YxYcFlag", p == 3 ? "Yx" : "Yc"}});
        }
    }
};

QCheckBox *channelBox(QWidget &d, int i)
{
    // Boxes are named from CheckBox1, so i is the 1-based channel number.
    return child<QCheckBox>(d, QStringLiteral("CheckBox%1").arg(i).toLatin1().constData());
}

} // namespace

TEST(DesignerEditors, ChartEditorShowsSixOrTwelveChannelsOfTheBoundUnit)
{
    DesignerPlant plant;
    struct Case {
        int unit;
        int channels;
        const char *firstName;
    };
    // Unit 4 is T10 with 10 rows, which shows 6 boxes. Unit 5 is T20 with 20 rows, which shows all
    // 12.
    for (const Case &c : {Case{4, 6, "T10-ch1"}, Case{5, 12, "T20-ch1"}}) {
        SCOPED_TRACE(c.unit);
        TfrRunChartView obj;
        obj.BindUnit = uint16_t(c.unit);
        // Channels 1, 3 and 8 are ticked. Channel 3 is the "Yx" row, and channel 8 exists only on
        // T20.
        obj.ChannelShown[0] = obj.ChannelShown[2] = obj.ChannelShown[7] = 1;
        obj.ChannelColors[1] = 0x123456;
        EXPECT_FALSE(plant.edit(obj, [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Chart Editor");
            EXPECT_EQ(channelBox(d, 1)->text(), c.firstName);
            EXPECT_TRUE(channelBox(d, 1)->isEnabled());
            EXPECT_FALSE(channelBox(d, 3)->isEnabled()); // "Yx"
            for (int i = 1; i <= 12; ++i) {
                EXPECT_EQ(channelBox(d, i)->isHidden(), i > c.channels) << i;
                EXPECT_EQ(channelBox(d, i)->isChecked(), obj.ChannelShown[i - 1] != 0) << i;
            }
            EXPECT_EQ(child<ColourSwatch>(d, "Shape2")->colour(), 0x123456u);
            // the preview draws the ticked channels of kind "Yc" the unit has:
            // channel 8 only where there are 12
            auto *pages = child<QTabWidget>(d, "Pages");
            pages->setCurrentWidget(child<ChartPreview>(d, "ChartRun"));
            const auto &series = child<ChartPreview>(d, "ChartRun")->series;
            // So the preview draws channel 1 always, never channel 3, and channel 8 only on T20,
            // which gives 1 or 2 series.
            ASSERT_EQ(series.size(), c.channels == 12 ? 2 : 1);
            // Every series has 36 points ending at x = 350, with values kept between 0 and 99.
            EXPECT_EQ(series[0].points.size(), 36);
            EXPECT_EQ(series[0].points.last().x(), 350);
            for (const QPointF &pt : series[0].points)
                EXPECT_TRUE(pt.y() >= 0 && pt.y() <= 99);
        }));
    }
}

TEST(DesignerEditors, ChartEditorChoosingAUnitRelabelsAndClearsTicksAndOkCopiesBack)
{
    DesignerPlant plant;
    // The colour chooser answers in order: the first colour goes to the background double click,
    // the second to the Shape12 click.
    plant.choosers.colors = {0x00FFFF, 0xFF0000};
    TfrRunChartView obj;
    obj.Width = 200;
    obj.Height = 150;
    obj.BindUnit = 4;
    obj.ChannelShown[0] = obj.ChannelShown[1] = 1;
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        // Choosing another unit relabels the boxes from T20's rows and clears every tick,
        // including the two set on the object.
        choose(d, "UnitBox", 4); // T20
        EXPECT_EQ(channelBox(d, 12)->text(), "T20-ch12");
        EXPECT_FALSE(channelBox(d, 12)->isHidden());
        for (int i = 1; i <= 12; ++i)
            EXPECT_FALSE(channelBox(d, i)->isChecked()) << i;
        channelBox(d, 2)->setChecked(true);
        channelBox(d, 12)->setChecked(true);
        child<QToolButton>(d, "SB4")->click(); // bar chart
        QTest::mouseDClick(child<ColourSwatch>(d, "BackColorPanel"), Qt::LeftButton);
        child<QTabWidget>(d, "Pages")->setCurrentIndex(1);
        QTest::mouseClick(child<ColourSwatch>(d, "Shape12"), Qt::LeftButton);
        child<QCheckBox>(d, "Check3D")->setChecked(false);
        child<QCheckBox>(d, "CheckMarks")->setChecked(true);
        ok(d);
    }));
    // Ok copies everything back: the unit's station, the chosen unit, the bar chart as kind 2, the
    // two check boxes, both colours and the new ticks.
    EXPECT_EQ(obj.BindStation, 1);
    EXPECT_EQ(obj.BindUnit, 5);
    EXPECT_EQ(obj.ChartKind, 2);
    EXPECT_EQ(obj.Show3D, 0);
    EXPECT_EQ(obj.ShowMarks, 1);
    EXPECT_EQ(obj.ChartBackColor, 0x00FFFFu);
    EXPECT_EQ(obj.ChannelColors[11], 0xFF0000u);
    const uint8_t shown[12] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(obj.ChannelShown[i], shown[i]) << i;
    // the snapshot is a metafile of the object's size showing the confirmed
    // background, though the preview page was never shown
    ASSERT_EQ(obj.Snapshot.kind(), Graphic::Metafile);
    EXPECT_EQ(obj.Snapshot.size(), QSize(200, 150));
    const QImage img = obj.Snapshot.toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixelColor(1, 1), toQColor(0x00FFFF));
    // it survives a record round trip
    ByteWriter w;
    obj.WriteStream(w);
    TfrRunChartView back;
    ByteReader r(w.data());
    // The stream is read back with the value 24, and the snapshot must compare equal after the
    // trip.
    back.ReadStream(r, 24);
    EXPECT_EQ(back.Snapshot, obj.Snapshot);
}

TEST(DesignerEditors, ChartEditorCancelKeepsTheObject)
{
    DesignerPlant plant;
    TfrRunChartView obj;
    obj.Width = obj.Height = 50;
    EXPECT_FALSE(plant.edit(obj, [&](QDialog &d) {
        child<QToolButton>(d, "SB4")->click();
        channelBox(d, 1)->setChecked(true);
        child<QPushButton>(d, "CancelBtn")->click();
    }));
    // Cancel leaves the chart kind, the ticks and the empty snapshot untouched.
    EXPECT_EQ(obj.ChartKind, 0);
    EXPECT_EQ(obj.ChannelShown[0], 0);
    EXPECT_TRUE(obj.Snapshot.isEmpty());
    // The tables the editor used are closed again after the dialog ends, even when it is
    // cancelled.
    EXPECT_FALSE(plant.data->YcTable->isOpen());
    EXPECT_FALSE(plant.data->MainTable->isOpen());
}

TEST(DesignerEditors, GifEditorLoadPaths)
{
    struct Case {
        const char *name;
        std::function<void(DesignerPlant &)> setup; // before "Load"
        QString chosen;                             // relative to the plant
        QList<PromptAnswer> answers;
        QString message;    // the last text shown; %1 the plant folder
        QByteArray library; // giflib/pump.gif afterwards (empty: none)
        bool okEnabled;
        QString gifFile; // after Ok
    };
    const QByteArray gifA = tinyGif(0), gifB = tinyGif(0x40);
    const auto other = [&](DesignerPlant &p) {
        QDir(p.dir.path()).mkpath("giflib");
        // The library already holds a pump.gif with different bytes, so a copy from "in" must ask
        // before it overrides.
        p.dir.write("giflib/pump.gif", gifB);
    };
    const Case cases[] = {
        {"copied into a new library", nullptr, "in/pump.gif", {}, "", gifA, true, "pump.gif"},
        {"already in the library", other, "giflib/pump.gif", {}, "", gifB, true, "pump.gif"},
        {"override answered No",
         other,
         "in/pump.gif",
         {PromptAnswer::No},
         "%1/giflib/pump.gif is exist, do you want to override it? ",
         gifB,
         false,
         "old.gif"},
        {"override answered Yes",
         other,
         "in/pump.gif",
         {PromptAnswer::Yes},
         "%1/giflib/pump.gif is exist, do you want to override it? ",
         gifA,
         true,
         "pump.gif"},
        {"failed copy",
         [](DesignerPlant &p) { QDir(p.dir.path()).mkpath("giflib/pump.gif"); },
         "in/pump.gif",
         {PromptAnswer::Yes},
         "Copy file is faild.",
         {},
         false,
         "old.gif"},
        {"bad file", nullptr, "in/bad.gif", {}, "The path of the GifFile is error!", {}, false, "old.gif"},
        {"missing file", nullptr, "in/none.gif", {}, "The File : %1/in/none.gif is not exist", {}, false, "old.gif"},
        {"library folder cannot be made",
         [](DesignerPlant &p) { p.dir.write("giflib", "x"); },
         "in/pump.gif",
         {},
         "Create %1/giflib failed!",
         {},
         false,
         "old.gif"},
    };
    // Each case gets a fresh plant with a good GIF and a file that carries only the GIF signature.
    // The chooser returns the case's file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DesignerPlant plant;
        QDir(plant.dir.path()).mkpath("in");
        plant.dir.write("in/pump.gif", gifA);
        plant.dir.write("in/bad.gif", "GIF89a but not really");
        if (c.setup)
            c.setup(plant);
        plant.choosers.files = {plant.dir.file(c.chosen)};
        for (PromptAnswer a : c.answers)
            plant.prompt.queue(a);
        TfrGifView obj;
        // old.gif is not in the library, so the preview starts empty and Ok starts disabled.
        obj.GifFile = "old.gif"; // not in the library: the preview starts empty
        const bool changed = plant.edit(obj, [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Gif Editor");
            EXPECT_FALSE(child<QPushButton>(d, "OkBtn")->isEnabled());
            child<QPushButton>(d, "LoadBtn")->click();
            EXPECT_EQ(child<QPushButton>(d, "OkBtn")->isEnabled(), c.okEnabled);
            child<QCheckBox>(d, "KeepRunBox")->setChecked(true);
            ok(d);
        });
        EXPECT_EQ(plant.prompt.lastText(), QString(c.message).replace("%1", plant.dir.path()));
        // value(0, filter) returns the expected filter when none was recorded, so this fails only
        // if a different filter was passed.
        EXPECT_EQ(plant.choosers.fileFilters.value(0, "Gif files (*.gif)|*.gif"), "Gif files (*.gif)|*.gif");
        if (c.library.isEmpty()) {
            EXPECT_FALSE(QFileInfo(plant.dir.file("giflib/pump.gif")).isFile());
        } else {
            EXPECT_EQ(plant.dir.read("giflib/pump.gif"), c.library);
        }
        // The unreadable file is never copied into the library, whatever the case.
        EXPECT_FALSE(QFileInfo::exists(plant.dir.file("giflib/bad.gif")));
        EXPECT_EQ(changed, c.okEnabled);
        EXPECT_EQ(obj.GifFile, c.gifFile);
        // The still image and the "keep running" tick reach the object only when the load left Ok
        // enabled.
        EXPECT_EQ(obj.StillImage.isEmpty(), !c.okEnabled);
        EXPECT_EQ(obj.KeepRunning, c.okEnabled ? 1 : 0);
    }
}

TEST(DesignerEditors, GifEditorOpensTheObjectsGifFromTheLibraryAndBindsTheClickedRow)
{
    DesignerPlant plant;
    QDir(plant.dir.path()).mkpath("giflib");
    plant.dir.write("giflib/lamp.gif", tinyGif(0x80));
    TfrGifView obj;
    obj.GifFile = "lamp.gif";
    obj.BindUnit = 2;
    obj.BindPoint = 3;
    // lamp.gif is already in the library, so the editor opens with a preview and Ok enabled.
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        EXPECT_TRUE(child<QPushButton>(d, "OkBtn")->isEnabled());
        EXPECT_EQ(gridCell(d, "Point"), "U'2-pt3");
        choose(d, "UnitBox", 2); // U3
        // Clicking row 1 after choosing index 2 binds unit 3, point 2, as the checks after Ok
        // show.
        clickRow(d, 1);
        ok(d);
    }));
    EXPECT_EQ(obj.GifFile, "lamp.gif");
    EXPECT_EQ(obj.BindUnit, 3);
    EXPECT_EQ(obj.BindPoint, 2);
    // KeepRunning stays 0 because its box was never ticked.
    EXPECT_EQ(obj.KeepRunning, 0);
    // the still image is the preview's frame: the GIF's 1x1 first frame
    ASSERT_EQ(obj.StillImage.kind(), Graphic::Bitmap);
    EXPECT_EQ(obj.StillImage.size(), QSize(1, 1));
    EXPECT_EQ(obj.StillImage.toImage().pixelColor(0, 0), QColor(0x80, 0, 0));
    // As with the chart editor, the point table is closed again once the dialog ends.
    EXPECT_FALSE(plant.data->YcTable->isOpen());
}

TEST(DesignerEditors, ShapeDialogButtonsChooseTheirKindAndClosingKeepsIt)
{
    DesignerPlant plant;
    struct Case {
        const char *button; // nullptr: closed without a click
        uint8_t kind;
    };
    // A button click sets its kind; closing without a click keeps the starting kind 6.
    for (const Case &c : {Case{"sbShape1", 1}, Case{"sbShape4", 4}, Case{"sbShape7", 7}, Case{nullptr, 6}}) {
        SCOPED_TRACE(c.button ? c.button : "closed");
        TfrNewShapeView obj;
        obj.ShapeKind = 6;
        plant.edit(obj, [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Shape Form");
            // two columns: the button of row r, column c is sbShape(2r + c)
            auto *grid = qobject_cast<QGridLayout *>(d.layout());
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->itemAtPosition(0, 1)->widget()->objectName(), "sbShape1");
            // Row 3, column 0 gives 2 × 3 + 0 = 6.
            EXPECT_EQ(grid->itemAtPosition(3, 0)->widget()->objectName(), "sbShape6");
            if (c.button) {
                child<QToolButton>(d, c.button)->click();
                // A shape button also closes the dialog, so no Ok is needed.
                EXPECT_FALSE(d.isVisible());
            }
        });
        EXPECT_EQ(obj.ShapeKind, c.kind);
    }
}

TEST(DesignerEditors, ImageEditorLoadsBitmapsIconsMetafilesAndStoresOtherImagesAsBitmaps)
{
    DesignerPlant plant;
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    const auto encoded = [&](const char *format) {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return b;
    };
    const QByteArray bmp = encodeBmp(img);
    // The metafile is given a size of 30 by 20, not the image's 6 by 4. The expected sizes show a
    // metafile keeps its own size.
    const QByteArray emf = Emf::fromImage(img, 30, 20);
    const QByteArray ico = encoded("ICO");
    struct Case {
        const char *file;
        QByteArray bytes;
        Graphic::Kind kind;
        bool keptAsIs;
        QSize size;
    };
    const Case cases[] = {
        {"a.bmp", bmp, Graphic::Bitmap, true, {6, 4}},
        {"a.emf", emf, Graphic::Metafile, true, {30, 20}},
        {"a.ico", ico, Graphic::Icon, true, {6, 4}},
        {"a.png", encoded("PNG"), Graphic::Bitmap, false, {6, 4}},
        {"a.jpg", encoded("JPEG"), Graphic::Bitmap, false, {6, 4}},
        // a bitmap whose header gives another length is stored re-encoded
        {"short.bmp", bmp.left(2) + QByteArray(4, '\0') + bmp.mid(6), Graphic::Bitmap, false, {6, 4}},
    };
    // QImage::save writes nothing when no writer exists for the format, so an empty ICO means this
    // Qt build cannot make the test file.
    if (ico.isEmpty())
        GTEST_SKIP() << "no ICO writer";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        plant.dir.write(c.file, c.bytes);
        plant.choosers.files = {plant.dir.file(c.file)};
        TfrPictureView obj;
        EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Image");
            child<QPushButton>(d, "LoadBtn")->click();
            ok(d);
        }));
        EXPECT_TRUE(plant.prompt.shown.isEmpty()) << plant.prompt.lastText().toStdString();
        EXPECT_EQ(obj.Picture.kind(), c.kind);
        EXPECT_EQ(obj.Picture.size(), c.size);
        EXPECT_TRUE(obj.Picture.isValid());
        if (c.keptAsIs) {
            EXPECT_EQ(obj.Picture.bytes(), c.bytes);
        } else {
            // Converted images are not byte-equal to the file, so a pixel's green value shows the
            // content survived.
            EXPECT_EQ(obj.Picture.toImage().pixelColor(2, 2).green(), 200);
        }
    }
}

TEST(DesignerEditors, ImageEditorRefusesANonImageAndClearsOnlyOnOk)
{
    DesignerPlant plant;
    plant.dir.write("junk.bmp", "BM not an image at all, though it starts like one");
    const Graphic start = Graphic::fromImage(QImage(3, 3, QImage::Format_RGB32));
    const QString refused = "Failed to load " + plant.dir.file("junk.bmp");
    struct Case {
        const char *name;
        std::function<void(QDialog &)> drive;
        bool changed;
        bool empty;
        QString message;
    };
    const Case cases[] = {
        {"junk", [&](QDialog &d) { child<QPushButton>(d, "LoadBtn")->click(), ok(d); }, true, false, refused},
        {"clear, cancel", [&](QDialog &d) { child<QPushButton>(d, "ClearBtn")->click(); }, false, false, ""},
        {"clear, ok", [&](QDialog &d) { child<QPushButton>(d, "ClearBtn")->click(), ok(d); }, true, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plant.prompt.clear();
        plant.choosers.files = {plant.dir.file("junk.bmp")};
        TfrPictureView obj;
        obj.Picture = start;
        // A refused load still counts as changed when Ok is pressed, yet the picture stays as it
        // was. Clearing takes effect only when Ok follows.
        EXPECT_EQ(plant.edit(obj, c.drive), c.changed);
        EXPECT_EQ(plant.prompt.lastText(), c.message);
        EXPECT_EQ(obj.Picture.isEmpty(), c.empty);
        if (!c.empty) {
            EXPECT_EQ(obj.Picture, start);
        }
    }
}

// A bitmap whose header promises more rows than it holds: whatever reads it
// must give a graphic that a picture can show, or nothing.
TEST(DesignerEditors, ImageFilesGiveShowableGraphicsOrNone)
{
    const QByteArray truncated = QByteArray::fromBase64(
        "Qk2GAAAAAAAAADYAAAAoAAAABgAyAAQAAAABABgAAAAAAFAAAADEDgAAxA4AAAAAAAAAAAAA/wAA/wAA/wAA/wAA/wAA/wAAAAD/AAD/"
        "AAD/AAD/AAD/AAD/AAAAAP8AAP8AAP8AAP8AAP8AAP8AAAAA/wAA/wAA/wAA/wAA/wAA/wAAAAA=");
    // GraphicFromFileBytes may return no graphic for the damaged bitmap. The check allows that,
    // but a graphic it does return must be valid.
    const std::optional<Graphic> g = GraphicFromFileBytes(truncated);
    EXPECT_TRUE(!g || g->isValid());
}

TEST(DesignerEditors, SoundAndOleObjectsOpenNoEditor)
{
    DesignerPlant plant;
    for (int code : {int(gtPicture), int(gtRunChart), int(gtGif), int(gtNewShape)})
        EXPECT_TRUE(plant.registry.has(code)) << code;
    // Code 13 and gtOle have no registered editor, while each of the four designer object types
    // has one.
    for (int code : {13, int(gtOle)})
        EXPECT_FALSE(plant.registry.has(code)) << code;
}
