/*
 * Tests the instrument property dialog (TDlgIoCompProperty) through EditorPlant. On a new object
 * the kind toolbar is enabled and a rocker is placed by a fixed frame rule; once an object has an
 * instrument, the toolbar is disabled. Other tests cover knob block binding with its warning,
 * gauge link-grid binding, missing or damaged blocks files and the nested instrument editor. A
 * DesignerSession insertion followed by a write and read of the picture checks that the chosen
 * kind is stored.
 */
#include "EditorPlant.h"
#include "acquisition/BlockModel.h"
#include "acquisition/PointModelLoader.h"
#include "config/ui/InstrumentDialog.h"
#include "designer/DesignerSession.h"
#include "live/instruments/Instruments.h"
#include "pictures/PictureFile.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QListWidget>
#include <QTabWidget>

using namespace scada;
using namespace scada::test;

namespace {

// Blocks of unit 1: On Delay, Up counter, NOT, Analog comperator.
void writeBlocks(const QString &dir)
{
    // Each block's position is its index in the list, 0 to 3, and the empty second list gives unit
    // 2 no blocks.
    TBlocks list;
    for (int type : {7, 14, 3, 17}) {
        TBlockRec b;
        b.type = uint8_t(type);
        b.position = uint8_t(list.size());
        list.push_back(b);
    }
    SaveBlocksFile(dir, {list, TBlocks()});
}

// A fresh object, as the designer makes it: no instrument yet.
void makeNew(TfrIoCompView &o, int w, int h)
{
    o.Width = w;
    o.Height = h;
}

} // namespace

// A small object keeps its own size, so 50x40 stays 50x40. A 2000x1500 object is cut to the frame
// less 20 across and 60 down; both sit at (16, 56).
TEST(InstrumentDialog, ANewObjectOpensWithARockerSizedByTheFrameRule)
{
    EditorPlant plant;
    struct Case {
        int w, h;
        bool larger;
    };
    for (const Case c : {Case{50, 40, false}, Case{2000, 1500, true}}) {
        TfrIoCompView obj;
        makeNew(obj, c.w, c.h);
        EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
            auto &dlg = static_cast<TDlgIoCompProperty &>(d);
            EXPECT_EQ(d.windowTitle(), "Instrument");
            ASSERT_NE(dlg.Instrument, nullptr);
            EXPECT_EQ(dlg.Instrument->Kind(), 0);
            EXPECT_EQ(dlg.Instrument->pos(), QPoint(16, 56));
            EXPECT_EQ(dlg.InstrumentFrame->pos(), QPoint(16, 56));
            const QSize frame = dlg.InstrumentFrame->size();
            const QSize want = c.larger ? QSize(frame.width() - 20, frame.height() - 60) : QSize(c.w, c.h);
            EXPECT_EQ(dlg.Instrument->size(), want);
            // escape does not end the dialog
            d.reject();
            EXPECT_TRUE(d.isVisible());
            child<QPushButton>(d, "OKBtn")->click();
        }));
        // Confirming a new object stores an instrument of kind 0, the rocker.
        EXPECT_TRUE(obj.HasInstrument);
        EXPECT_EQ(obj.InstrumentKind, 0);
    }
}

TEST(InstrumentDialog, AnInsertedObjectOffersTheKindsAndKeepsTheRockerChosen)
{
    EditorPlant plant;
    // The session needs a file chooser, but this test never opens or saves a document, so both
    // calls return empty paths.
    struct NoFiles : DesignerFileChooser {
        QString openDocument(const QString &) override { return {}; }
        QString saveDocument(const QString &, const QString &) override { return {}; }
    } files;
    DesignerSession session(plant.prompt, files, plant.dir.path());
    // Insert creates an instrument object in the given rectangle, still without an instrument.
    TfrView *inserted = session.Insert(gtIoComp, QRect(40, 40, 70, 50));
    ASSERT_NE(inserted, nullptr);
    auto &obj = static_cast<TfrIoCompView &>(*inserted);
    EXPECT_FALSE(obj.HasInstrument);
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        auto &dlg = static_cast<TDlgIoCompProperty &>(d);
        EXPECT_TRUE(dlg.ToolBar->isEnabled());
        // While the kind is open, the tank button gives kind 4 and the rocker button gives kind 0
        // again.
        child<QToolButton>(d, "tbTank")->click();
        EXPECT_EQ(dlg.Instrument->Kind(), 4);
        child<QToolButton>(d, "tbSwitchRocker")->click();
        EXPECT_EQ(dlg.Instrument->Kind(), 0);
        child<QPushButton>(d, "OKBtn")->click();
    }));
    // stored and read back, the object has the rocker, whose kind is now fixed
    PictureDocument written;
    written.Objects.push_back(obj.Clone());
    // Writing a copy and reading it back checks that HasInstrument and the kind survive storage.
    const PictureDocument back = ReadPicture(WritePicture(written));
    ASSERT_EQ(back.Objects.size(), 1u);
    auto &stored = static_cast<TfrIoCompView &>(*back.Objects[0]);
    EXPECT_TRUE(stored.HasInstrument);
    EXPECT_EQ(stored.InstrumentKind, 0);
    std::unique_ptr<TiInstrument> rocker(CreateInstrument(stored));
    ASSERT_NE(rocker, nullptr);
    EXPECT_EQ(rocker->Kind(), 0);
    EXPECT_TRUE(plant.edit(stored, [&](QDialog &d) {
        // Now that the object has an instrument, the kind toolbar is disabled.
        EXPECT_FALSE(static_cast<TDlgIoCompProperty &>(d).ToolBar->isEnabled());
        child<QPushButton>(d, "OKBtn")->click();
    }));
}

TEST(InstrumentDialog, KnobBindsTheChosenBlockAndWarnsOfUnsuitableTypes)
{
    EditorPlant plant;
    writeBlocks(plant.dir.path());
    TfrIoCompView obj;
    makeNew(obj, 80, 80);
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        auto &dlg = static_cast<TDlgIoCompProperty &>(d);
        EXPECT_TRUE(dlg.ToolBar->isEnabled()); // a new object: the kind is still open
        EXPECT_EQ(dlg.Kind, 0);
        child<QToolButton>(d, "tbKnob")->click();
        EXPECT_EQ(dlg.Instrument->Kind(), 3);
        child<QPushButton>(d, "OKBtn")->click();
    }));
    EXPECT_EQ(obj.InstrumentKind, 3);
    EXPECT_EQ(obj.BindPoint, 1); // no block was selected on show: the number stays
    // now an existing knob: the block page, with the block list of unit 1
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        auto *list = child<QListWidget>(d, "BlockList");
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(2)->text(), QStringLiteral("B3 [%1]").arg(BlockTypeName(3)));
        // BindPoint 1 selects row 0, because points count from 1 and rows from 0; the next edit
        // shows the same mapping with point 3 on row 2.
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(2);
        // setCurrentRow alone does not emit itemClicked, so the click signal is emitted by hand as
        // a real click would.
        emit list->itemClicked(list->item(2));
        child<QPushButton>(d, "OKBtn")->click();
    }));
    EXPECT_EQ(obj.BindPoint, 3);
    // Row 2 holds a block of type 3, which is not one of the suitable types, so the warning is
    // shown, yet the point is bound anyway.
    EXPECT_EQ(plant.prompt.lastText(), "Not a Analog Block or Timer Block or Counter Block!");
    plant.prompt.clear();
    // a suitable block: no message; unit 2 has no list
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        auto *list = child<QListWidget>(d, "BlockList");
        EXPECT_EQ(list->currentRow(), 2);
        // Row 1 holds a suitable type, so no message is shown.
        emit list->itemClicked(list->item(1));
        choose(d, "BlockUnit", 1);
        EXPECT_EQ(list->count(), 0);
        child<QPushButton>(d, "OKBtn")->click();
    }));
    EXPECT_TRUE(plant.prompt.shown.isEmpty());
    EXPECT_EQ(obj.BindUnit, 2);
    EXPECT_EQ(obj.BindPoint, 1); // no block selected: the number stays as the unit choice left it
}

TEST(InstrumentDialog, GaugeTakesTheCurrentRowAndKeepsANumberWithoutARow)
{
    EditorPlant plant;
    struct Case {
        int unit, point;
        std::function<void(QDialog &)> act;
        int wantUnit, wantPoint;
    };
    // The LinkGrid row 1 gives point 2, and LinkUnit index 2 gives unit 3 with the point reset to
    // 1.
    const Case cases[] = {
        {2, 3, [](QDialog &) {}, 2, 3},                               // stands on its row
        {2, 9, [](QDialog &) {}, 2, 9},                               // no such row: stays
        {2, 9, [](QDialog &d) { clickRow(d, 1, "LinkGrid"); }, 2, 2}, // a click binds
        {1, 1, [](QDialog &d) { choose(d, "LinkUnit", 2); }, 3, 1},   // a unit gives 1
    };
    for (const Case &c : cases) {
        TfrIoCompView obj;
        // HasInstrument marks an existing instrument, which is why the toolbar must be disabled.
        obj.HasInstrument = true;
        obj.InstrumentKind = 2;
        obj.Width = obj.Height = 60;
        obj.BindStation = 1;
        obj.BindUnit = uint16_t(c.unit);
        obj.BindPoint = uint16_t(c.point);
        EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
            EXPECT_FALSE(static_cast<TDlgIoCompProperty &>(d).ToolBar->isEnabled());
            c.act(d);
            child<QPushButton>(d, "OKBtn")->click();
        }));
        EXPECT_EQ(obj.BindUnit, c.wantUnit);
        EXPECT_EQ(obj.BindPoint, c.wantPoint);
    }
    // The dialog leaves the YcTable dataset closed afterwards.
    EXPECT_FALSE(plant.data->YcTable->isOpen());
}

TEST(InstrumentDialog, MissingOrDamagedBlocksFileOffersNoBlocks)
{
    // The two cases are no blocks file at all and a three-byte file. Each uses a fresh plant, so
    // the file from one case cannot reach the other.
    for (const QByteArray &file : {QByteArray(), QByteArray("\x05\x00\x00", 3)}) {
        EditorPlant plant;
        if (!file.isEmpty())
            plant.dir.write("Blocks.inf", file);
        TfrIoCompView obj;
        obj.HasInstrument = true;
        obj.InstrumentKind = 11;
        obj.BindPoint = 2;
        EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
            EXPECT_EQ(child<QListWidget>(d, "BlockList")->count(), 0);
            child<QPushButton>(d, "OKBtn")->click();
        }));
        // With no list to pick from, the stored block number stays as it was.
        EXPECT_EQ(obj.BindPoint, 2);
    }
}

TEST(InstrumentDialog, PropertyEditsTheSettingsWithTheBindingPageActive)
{
    EditorPlant plant;
    TfrIoCompView obj;
    obj.HasInstrument = true;
    obj.InstrumentKind = 4;
    obj.Width = obj.Height = 80;
    EXPECT_TRUE(plant.edit(obj, [&](QDialog &d) {
        auto &dlg = static_cast<TDlgIoCompProperty &>(d);
        // The Property click below does not return until the instrument editor closes. The editor
        // is therefore driven from a zero-delay timer that fires inside its event loop and ends
        // with OK.
        QTimer::singleShot(0, &d, [&] {
            TInstrumentEditor *ed = dlg.Editor;
            ASSERT_NE(ed, nullptr);
            EXPECT_EQ(ed->windowTitle(), "Tank Editor");
            // While the editor is open, the dialog's binding page is shown as its current page,
            // and no About page is offered.
            EXPECT_EQ(ed->Pages->currentWidget(), dlg.TabSheetLink);
            for (int i = 0; i < ed->Pages->count(); ++i)
                EXPECT_NE(ed->Pages->tabText(i), "About");
            ed->MaxBox->setValue(250);
            ed->UnitsEdit->setText("m3");
            // The preview follows the maximum box at once.
            EXPECT_EQ(ed->Preview->PositionMax(), 250);
            // Screenshots are written only when SCADA_SCREENSHOTS names a folder.
            if (const QString dir = qEnvironmentVariable("SCADA_SCREENSHOTS"); !dir.isEmpty()) {
                d.grab().save(QDir(dir).filePath("instrument-dialog.png"));
                ed->grab().save(QDir(dir).filePath("instrument-editor.png"));
            }
            ed->OkBtn->click();
        });
        dlg.btProperty->click();
        // After the editor closes, the binding page is back inside the dialog's PageControl, two
        // parents up.
        EXPECT_EQ(dlg.TabSheetLink->parentWidget()->parentWidget(), dlg.PageControl);
        child<QPushButton>(d, "OKBtn")->click();
    }));
    // The editor's settings are kept in the object's Instrument map under PositionMax and
    // UnitsText, and the kind is unchanged.
    EXPECT_EQ(obj.Instrument.value("PositionMax").toDouble(), 250);
    EXPECT_EQ(obj.Instrument.value("UnitsText").toString(), "m3");
    EXPECT_EQ(obj.InstrumentKind, 4);
}
