/*
 * Drives the picture-object editor dialogs through EditorPlant. Its edit call opens the matching
 * dialog for an object, runs the callback while the dialog is shown, and returns true on OK and
 * false on cancel. The chooser and prompt fakes reply from queued values in order and record what
 * the editor passed and showed. The expectations rely on the plant's rows: station 1 has units U1,
 * U'2 and U3, and station 2 has unit P1, with points named like "U1-pt1".
 */
#include "EditorPlant.h"

#include <QTest>

using namespace scada;
using namespace scada::test;

TEST(EditorForms, DigitalEditorPreselectsFromTheNumbersAndKeepsThemUnlessPicked)
{
    EditorPlant plant;
    struct Case {
        int station, unit, point;
        int stationIndex, unitIndex;
        QString pointName; // empty: no row
    };
    // Numbers count from 1 and combo indexes from 0, so 1/3/3 selects indexes 0 and 2 and row
    // "U3-pt3". A zero or out-of-range number leaves its box at -1 and every box after it empty. A
    // missing point only clears the row, so 1/2/4 still selects station and unit.
    const Case cases[] = {
        {0, 1, 1, -1, -1, ""}, {1, 1, 1, 0, 0, "U1-pt1"}, {1, 3, 3, 0, 2, "U3-pt3"}, {2, 1, 2, 1, 0, "P1-pt2"},
        {3, 1, 1, -1, -1, ""}, {1, 4, 1, 0, -1, ""},      {1, 2, 4, 0, 1, ""},       {1, 0, 1, 0, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.station).arg(c.unit).arg(c.point).toStdString());
        TfrYxView obj;
        obj.BindStation = uint16_t(c.station);
        obj.BindUnit = uint16_t(c.unit);
        obj.BindPoint = uint16_t(c.point);
        // Shape 7 is a marker value that shows whether the dialog wrote a shape even though no
        // radio button was touched.
        obj.Shape = 7;
        EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Design Digital");
            EXPECT_EQ(child<QComboBox>(d, "StationBox")->currentIndex(), c.stationIndex);
            EXPECT_EQ(child<QComboBox>(d, "UnitBox")->currentIndex(), c.unitIndex);
            EXPECT_EQ(gridCell(d, "Point"), c.pointName);
            EXPECT_FALSE(child<QRadioButton>(d, "RectRadio")->isChecked());
            EXPECT_FALSE(child<QRadioButton>(d, "CircleRadio")->isChecked());
            ok(d);
        }));
        // The stored numbers survive even when nothing could be preselected, because the editor
        // writes them back only from an actual pick.
        EXPECT_EQ(obj.BindStation, c.station);
        EXPECT_EQ(obj.BindUnit, c.unit);
        EXPECT_EQ(obj.BindPoint, c.point);
        EXPECT_EQ(obj.Shape, 7); // neither button chosen: the shape stays
    }
    // the editor closed the shared datasets it opened
    EXPECT_FALSE(plant.data->MainTable->isOpen());
    EXPECT_FALSE(plant.data->FtuTable->isOpen());
    EXPECT_FALSE(plant.data->YxTable->isOpen());
}

TEST(EditorForms, DigitalEditorBindsThePickedRowOfAQuotedUnitWithShapeAndColours)
{
    EditorPlant plant;
    // The first colour click receives green; the second receives nullopt, which the editor treats
    // as a cancelled chooser and so keeps the old colour.
    plant.choosers.colors = {0x00FF00, std::nullopt};
    TfrYxView obj;
    // The object starts on station 2, so the result shows that the choices made in the dialog
    // overwrite it.
    obj.BindStation = 2;
    obj.OnColor = 0x123456;
    obj.OffColor = 0x654321;
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        choose(d, "StationBox", 0);
        choose(d, "UnitBox", 1); // U'2
        // Unit U'2 lists three point rows, and clicking row 2 binds point 3.
        EXPECT_EQ(child<QTableView>(d, "Grid")->model()->rowCount(), 3);
        clickRow(d, 2);
        child<QToolButton>(d, "CircleShape")->click();
        child<QPushButton>(d, "OnColorBtn")->click();
        child<QPushButton>(d, "OffColorBtn")->click(); // cancelled
        ok(d);
    }));
    // Station index 0 gives BindStation 1, unit index 1 gives BindUnit 2, row 2 gives BindPoint 3,
    // and the circle button stores Shape 2.
    EXPECT_EQ(obj.BindStation, 1);
    EXPECT_EQ(obj.BindUnit, 2);
    EXPECT_EQ(obj.BindPoint, 3);
    EXPECT_EQ(obj.Shape, 2);
    EXPECT_EQ(obj.OnColor, 0x00FF00u);
    EXPECT_EQ(obj.OffColor, 0x654321u);
    // The fake chooser records the preset colours the editor handed it.
    EXPECT_EQ(plant.choosers.colorPresets, (QList<uint32_t>{0x0000FF, 0xC0C0C0}));

    // a quoted station's units are listed; Cancel leaves the object alone
    TfrYxView other;
    // Clicking Cancel makes edit return false.
    EXPECT_FALSE(plant.edit(other, [&](QDialog &d) {
        choose(d, "StationBox", 1);
        EXPECT_EQ(child<QComboBox>(d, "UnitBox")->itemText(0), "P1");
        child<QPushButton>(d, "CancelBtn")->click();
    }));
    EXPECT_EQ(other.BindStation, 1);
}

TEST(EditorForms, AnalogTextKeepsItsKindNumbersAndTextAndTakesAClickedPointName)
{
    EditorPlant plant;
    TfrMemoView first;
    first.LampMode = 1;
    first.BindStation = 1;
    first.BindUnit = 3;
    first.BindPoint = 2;
    first.Lines = {"Boiler temp", "second"};
    EXPECT_TRUE(plant.edit(first, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Text or Analog");
        // LampMode 1 is shown as the Analog kind.
        EXPECT_EQ(child<QComboBox>(d, "KindBox")->currentText(), "Analog");
        // Unlike the digital editor, this one does not preselect the station from the numbers, yet
        // OK still keeps them unchanged.
        EXPECT_EQ(child<QComboBox>(d, "StationBox")->currentIndex(), -1); // none preselected
        ok(d);
    }));
    EXPECT_EQ(first.LampMode, 1);
    EXPECT_EQ(first.BindStation, 1);
    EXPECT_EQ(first.BindUnit, 3);
    EXPECT_EQ(first.BindPoint, 2);
    EXPECT_EQ(first.Lines, (QStringList{"Boiler temp", "second"}));

    // a clicked row's point name becomes the first line
    EXPECT_TRUE(plant.edit(first, [&](QDialog &d) {
        choose(d, "StationBox", 0);
        choose(d, "UnitBox", 1);
        clickRow(d, 0);
        ok(d);
    }));
    // Only the first line is replaced, and the click also rebinds the unit and point: unit index 1
    // gives 2 and row 0 gives point 1.
    EXPECT_EQ(first.Lines, (QStringList{"U'2-pt1", "second"}));
    EXPECT_EQ(first.BindUnit, 2);
    EXPECT_EQ(first.BindPoint, 1);

    // the reused editor does not carry that name into the next object
    TfrMemoView next;
    next.LampMode = 1;
    next.Lines = {"Flow"};
    EXPECT_TRUE(plant.edit(next, [&](QDialog &d) {
        // Ctrl+Return in the input accepts the dialog, which is why edit returns true.
        QTest::keyClick(child<QPlainTextEdit>(d, "Input"), Qt::Key_Return, Qt::ControlModifier);
    }));
    EXPECT_EQ(next.Lines, QStringList{"Flow"});

    // text kind, empty text: stored as text without lines; Escape cancels
    TfrMemoView plain;
    plain.Lines = {"x"};
    EXPECT_FALSE(plant.edit(plain, [&](QDialog &d) {
        // The page control is hidden for the text kind.
        EXPECT_FALSE(child<QWidget>(d, "Pages")->isVisible());
        QTest::keyClick(child<QPlainTextEdit>(d, "Input"), Qt::Key_Escape);
    }));
    EXPECT_EQ(plain.Lines, QStringList{"x"});
    // The editor leaves the YcTable dataset closed once it is done.
    EXPECT_FALSE(plant.data->YcTable->isOpen());
}

// In the pulse editor, choosing a unit resets the point to 1, and a clicked row replaces all lines
// with that row's point name.
TEST(EditorForms, PulseEditorUnitChangeGivesPointOneAndARowGivesItsName)
{
    EditorPlant plant;
    TfrYmView obj;
    obj.BindStation = 1;
    obj.BindUnit = 1;
    obj.BindPoint = 3;
    obj.Lines = {"old"};
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Design Ym");
        choose(d, "StationBox", 0);
        // Unit index 2 gives BindUnit 3 and resets BindPoint to 1.
        choose(d, "UnitBox", 2);
        // Style3 is stored as LampShape 2, and format index 5 is stored as ReservedFlag 5.
        child<QToolButton>(d, "Style3")->click();
        child<QComboBox>(d, "FormatBox")->setCurrentIndex(5);
        ok(d);
    }));
    EXPECT_EQ(obj.BindUnit, 3);
    EXPECT_EQ(obj.BindPoint, 1);
    // No row was clicked, so the old text stays.
    EXPECT_EQ(obj.Lines, QStringList{"old"});
    EXPECT_EQ(obj.LampShape, 2);
    EXPECT_EQ(obj.ReservedFlag, 5);

    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        // Changing to station index 1 binds station 2 with its first unit P1; clicking row 1 binds
        // point 2 and sets the single line to "P1-pt2".
        choose(d, "StationBox", 1);
        clickRow(d, 1);
        ok(d);
    }));
    EXPECT_EQ(obj.BindStation, 2);
    EXPECT_EQ(obj.BindUnit, 1);
    EXPECT_EQ(obj.BindPoint, 2);
    EXPECT_EQ(obj.Lines, QStringList{"P1-pt2"});
    EXPECT_EQ(obj.LampShape, 2);
}

// An accepted picture stores only its file name as the target, and the second line becomes the
// native-separator path of the plant folder. A picture in a subfolder or in a folder whose name
// differs in case is rejected: a prompt is shown and the target and lines stay as they were.
TEST(EditorForms, HotSpotTakesOnlyPicturesOfTheProgramFolderItself)
{
    EditorPlant plant;
    QDir(plant.dir.path()).mkpath("sub");
    plant.dir.write("Main.pic", "x");
    plant.dir.write("sub/Other.pic", "x");
    // the same folder name in another letter case is another folder
    const QString upper = plant.dir.path() + "/../" + QFileInfo(plant.dir.path()).fileName().toUpper();
    QDir().mkpath(upper);
    // Opening for writing creates an empty file, and the temporary QFile closes it again at once.
    QFile(upper + "/Case.pic").open(QIODevice::WriteOnly);
    struct Case {
        QString file;
        bool accepted;
    };
    const Case cases[] = {
        {plant.dir.file("Main.pic"), true}, {plant.dir.file("sub/Other.pic"), false}, {upper + "/Case.pic", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Clearing the prompts lets each case count only its own messages.
        plant.prompt.clear();
        // The file chooser answers the next Browse click with this path.
        plant.choosers.files = {c.file};
        TfrHotView obj;
        obj.TargetPicture = "Before.pic";
        obj.Lines = {"Go", "old"};
        EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
            EXPECT_EQ(child<QPushButton>(d, "FileLabel")->text(), "Before.pic");
            child<QPushButton>(d, "BrowseBtn")->click();
            ok(d);
        }));
        EXPECT_EQ(obj.TargetPicture, c.accepted ? "Main.pic" : "Before.pic");
        EXPECT_EQ(obj.Lines.value(0), "Go");
        EXPECT_EQ(obj.Lines.value(1), c.accepted ? QDir::toNativeSeparators(plant.dir.path()) : "old");
        EXPECT_EQ(plant.prompt.shown.size(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(plant.prompt.lastText(), "The path of the picture is error!");
        }
    }
    // The upper-case folder lies beside plant.dir rather than inside it, so the test removes it
    // itself.
    QDir(upper).removeRecursively();
    // The recorded filter is the one the hot-spot editor passed to the file chooser.
    EXPECT_EQ(plant.choosers.fileFilters.value(0), " (*.pic)|*.pic");

    // confirmed without a file: the link stays empty, not "Load..."
    TfrHotView fresh;
    FontAttrs f;
    f.FontName = "Serif";
    // The font chooser answers the FontPanel click with a font named Serif.
    plant.choosers.fonts = {f};
    EXPECT_TRUE(plant.edit(fresh, [&](QDialog &d) {
        child<QPushButton>(d, "FontPanel")->click();
        ok(d);
    }));
    EXPECT_EQ(fresh.TargetPicture, "");
    EXPECT_EQ(fresh.Font.FontName, "Serif");
}

// The unit editor preselects the unit by its name, stores a picked error colour and clears the
// symbol. A second edit loads a bitmap, and changing the station there resets the unit to that
// station's first.
TEST(EditorForms, UnitEditorPreselectsColoursAndClearsTheBitmap)
{
    EditorPlant plant;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The image is saved to disk so the second edit can load it back through the file chooser.
    img.save(plant.dir.file("bg.bmp"));
    TfrFtuView obj;
    obj.BindStation = 1;
    obj.BindUnit = 3;
    obj.Symbol = Graphic::fromImage(img);
    plant.choosers.colors = {0x00FFFF};
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Edit Smart");
        EXPECT_EQ(child<QComboBox>(d, "UnitBox")->currentText(), "U3");
        // ErrorBtn takes the queued colour, and ClearBtn empties the symbol before OK.
        child<QPushButton>(d, "ErrorBtn")->click();
        child<QPushButton>(d, "ClearBtn")->click();
        ok(d);
    }));
    EXPECT_TRUE(obj.Symbol.isEmpty());
    EXPECT_EQ(obj.ErrorColor, 0x00FFFFu);
    EXPECT_EQ(obj.BindUnit, 3);

    plant.choosers.files = {plant.dir.file("bg.bmp")};
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        choose(d, "StationBox", 1);
        child<QPushButton>(d, "LoadBtn")->click();
        ok(d);
    }));
    EXPECT_EQ(obj.Symbol.kind(), Graphic::Bitmap);
    EXPECT_EQ(obj.Symbol.size(), QSize(4, 4));
    // Station index 1 gives station 2, and the unit falls back to its first, 1.
    EXPECT_EQ(obj.BindStation, 2);
    EXPECT_EQ(obj.BindUnit, 1);
    // The bitmap filter differs in form from the picture filter, including the trailing separator.
    EXPECT_EQ(plant.choosers.fileFilters.value(0), "(*.bmp)|*.bmp|");
}

TEST(EditorForms, ThePointListIsWideEnoughForTheNames)
{
    EditorPlant plant;
    // Renames one point to a longer name so that the width check below has real text to fit.
    plant.db.exec("UPDATE YxTable SET Point = 'Transformer oil temp' WHERE Point = 'U1-pt1'");
    TfrYxView obj;
    obj.BindStation = 1;
    obj.BindUnit = 1;
    obj.BindPoint = 1;
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        // Showing the dialog lets the layout run, so the grid's widths are those it will actually
        // use.
        d.show();
        QTableView *grid = child<QTableView>(d, "Grid");
        EXPECT_GE(grid->minimumWidth(), 480);
        auto *m = qobject_cast<DataTable *>(grid->model());
        ASSERT_NE(m, nullptr);
        // The Point column is looked up by field name rather than assumed to sit at a fixed
        // position.
        const int column = m->record().indexOf("Point");
        ASSERT_GE(column, 0);
        EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance("Transformer oil temp"));
        ok(d);
    }));
}
