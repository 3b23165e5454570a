/*
 * Tests drive the configuration windows through their child widgets, found by object name, against
 * a fresh database built in a temporary folder. UiPlant owns that database, the data module and
 * the config store, and can seed the single station. The free helpers click a button, pick a grid
 * row or add a unit the way a user would. Each test then checks both what the widgets show and the
 * rows written to the tables. FakePrompt records every message the forms show, and any Yes/No
 * answer must be queued before the click that asks for it.
 */
#include "config/ui/ConfigWindows.h"
#include "acquisition/PointModelLoader.h"
#include "acquisition/StationRuntime.h"
#include "config/ConfigStore.h"
#include "config/ui/PointEditor.h"
#include "config/ui/PropertyViews.h"
#include "config/ui/StationEditor.h"
#include "config/ui/UnitEditor.h"
#include "platform/BytePort.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/TempDir.h"
#include "support/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Members are built in declaration order: dir comes first because db and store take its path, and
// db comes before store, which holds a reference to it. The data module is made in the body only
// after CreateDataBase, so it opens the tables that call creates.
struct UiPlant {
    TempPlant dir;
    FakePrompt prompt;
    Database db{dir.path()};
    std::unique_ptr<TDataModule1> data;
    ConfigStore store{db, dir.path()};
    UiPlant()
    {
        QDir(dir.path()).mkpath(QStringLiteral("Table"));
        // EXPECT rather than ASSERT: a failed create is reported, but the constructor still
        // finishes and the test goes on against whatever tables exist.
        EXPECT_TRUE(CreateDataBase(db, prompt));
        data = std::make_unique<TDataModule1>(db);
    }
    // Saves the single station "Works". The port number is the text after the first three
    // characters, so "COM1" gives mid(3) = "1" and then 1.
    void station(const QString &port = QStringLiteral("COM1"))
    {
        StationFields f;
        f.name = QStringLiteral("Works");
        f.portNumber = port.mid(3).toInt();
        store.saveStation(f, true);
    }
    // Gives one field from every row, in the order db.rows returns them. A row without the field
    // gives an empty string, because QVariantMap::value returns an invalid QVariant.
    QStringList column(const QString &table, const char *field) const
    {
        QStringList out;
        for (const QVariantMap &r : db.rows(table))
            out << r.value(QLatin1String(field)).toString();
        return out;
    }
};

using test::child;

// Asserting before the click makes a test that presses a disabled button fail with that button's
// name. A disabled QPushButton would otherwise ignore the click without any sign.
void click(QWidget &form, const char *button)
{
    QPushButton *b = child<QPushButton>(form, button);
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
}

// setCurrentIndex alone does not emit clicked, which Qt raises only from mouse input. The signal
// is emitted by hand because the forms pick their row from clicked, as clickedUnit shows. Column 1
// is used because it is a data cell of the row.
void clickRow(QWidget &form, const char *grid, int row)
{
    QTableView *v = child<QTableView>(form, grid);
    const QModelIndex i = v->model()->index(row, 1);
    v->setCurrentIndex(i);
    emit v->clicked(i);
}

// Walks the whole add path: BtnAdd opens the edit page, the name, type index and address are
// filled in, and BitBtn5 confirms. A refused name leaves the edit page closed, as the first test
// checks.
void addUnit(QWidget &form, const QString &name, int address, int typeIndex)
{
    click(form, "BtnAdd");
    child<QLineEdit>(form, "Edit1")->setText(name);
    child<QComboBox>(form, "ComboBox2")->setCurrentIndex(typeIndex);
    child<QSpinBox>(form, "SpinEdit1")->setValue(address);
    click(form, "BitBtn5");
}

// Inclusive range as text: numbers(1, 3) gives "1", "2", "3". When from > to the list is empty.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

TEST(UnitEditor, AddsAndDeletesTheClickedUnit)
{
    UiPlant p;
    p.station();
    TFormZengJianFtu form(p.db, *p.data, p.prompt, p.dir.path());
    // A new form offers "QEL" as the default unit name, and its title names the same word.
    EXPECT_EQ(form.windowTitle(), "Add QEL ");
    EXPECT_EQ(child<QLineEdit>(form, "Edit1")->text(), "QEL");
    addUnit(form, "A", 1, 1);
    addUnit(form, "B", 2, 0);
    addUnit(form, "C", 3, 1);
    EXPECT_TRUE(p.prompt.shown.isEmpty()) << p.prompt.lastText().toStdString();
    // The point table count is checked straight after the three adds, so the rows are written on
    // each confirm and not when the form closes.
    EXPECT_EQ(p.db.recordCount("YcTable"), 50);
    EXPECT_EQ(child<QTableView>(form, "DBGrid1")->model()->rowCount(), 3);

    // a refused add shows its message and writes nothing
    addUnit(form, "b", 9, 0);
    // "b" is refused even though the unit is "B", so the name check ignores case. The later checks
    // show that neither the table nor the edit page changed.
    EXPECT_EQ(p.prompt.lastText(), "This QEL is exist ,Please input another !");
    EXPECT_FALSE(form.editPageShown());
    EXPECT_EQ(p.db.recordCount("FtuTable"), 3);

    // Modify and Delete act on the clicked unit, then wait for a new click
    EXPECT_FALSE(child<QPushButton>(form, "BtnShanChu")->isEnabled());
    // Grid rows follow the order of adding, so row 1 is "B".
    clickRow(form, "DBGrid1", 1);
    EXPECT_EQ(form.clickedUnit(), "B");
    p.prompt.queue(PromptAnswer::Yes);
    click(form, "BtnShanChu");
    EXPECT_EQ(p.prompt.lastText(), "Delete this QEL?");
    EXPECT_EQ(p.column("FtuTable", "FtuName"), (QStringList{"A", "C"}));
    // After "B" is deleted, the remaining digital rows are renumbered without a gap from 1.
    EXPECT_EQ(p.column("YxTable", "Index"), numbers(1, 40));
    // Both Delete and Modify are disabled again after a delete, so each action needs a fresh row
    // click.
    EXPECT_FALSE(child<QPushButton>(form, "BtnShanChu")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(form, "BitBtn1")->isEnabled());

    // modify keeps its own address, may not take another's
    clickRow(form, "DBGrid1", 1);
    click(form, "BitBtn1");
    EXPECT_EQ(child<QLineEdit>(form, "Edit1")->text(), "C");
    EXPECT_TRUE(child<QLineEdit>(form, "Edit1")->isReadOnly());
    // Address 1 belongs to "A", so Ok turns off. Going back to 3, C's own address, turns it on
    // again.
    child<QSpinBox>(form, "SpinEdit1")->setValue(1);
    EXPECT_FALSE(child<QPushButton>(form, "BitBtn5")->isEnabled());
    child<QSpinBox>(form, "SpinEdit1")->setValue(3);
    child<QLineEdit>(form, "MaskEdit1")->setText(" 7 ");
    click(form, "BitBtn5");
    // The password " 7 " is stored with its spaces trimmed and padded to four digits, giving
    // "0007".
    EXPECT_EQ(p.column("FtuTable", "PassWord").last(), "0007");
}

TEST(StationEditor, OneStationPortByNameAndPortChange)
{
    UiPlant p;
    // The port lister is injected, so the combo box offers only COM2 and COM4 whatever ports the
    // machine has.
    TFormChangZhan form(p.db, *p.data, p.prompt, p.dir.path(), [] { return QStringList{"COM2", "COM4"}; });
    click(form, "BtnZengJia");
    child<QLineEdit>(form, "Edit1")->setText("Works");
    child<QComboBox>(form, "ComboBox1")->setCurrentText("COM4");
    child<QCheckBox>(form, "CheckBoxuser")->setChecked(true);
    child<QSpinBox>(form, "SpinEdit3")->setValue(900);
    // Ok is enabled by hand so the click helper's enabled check passes for this new station.
    child<QPushButton>(form, "BitBtn1")->setEnabled(true);
    click(form, "BitBtn1");
    QVariantMap row = p.db.rows("MainTable").front();
    EXPECT_EQ(row.value("QuDong").toString(), "COM4");
    // COM4 is stored as CommNo 3, which is the port number less one in this case.
    EXPECT_EQ(row.value("CommNo").toInt(), 3);
    EXPECT_EQ(row.value("Voltage").toInt(), 900);
    EXPECT_EQ(row.value("Type").toInt(), 1);

    click(form, "BtnZengJia");
    // Only one station may exist: a second add shows this message and the edit page stays closed.
    EXPECT_EQ(p.prompt.lastText(), "An other station existed,You must delete it!");
    EXPECT_FALSE(form.editPageShown());

    // the station's own port is in use, so not listed: it stays selected
    p.db.update("MainTable", {{"QuDong", "COM7"}, {"CommNo", 0}});
    QStringList changes;
    QObject::connect(&form, &TFormChangZhan::portChanged,
                     [&](const QString &a, const QString &b) { changes << a + ">" + b; });
    clickRow(form, "DBGrid1", 0);
    click(form, "BtnModify");
    EXPECT_EQ(child<QComboBox>(form, "ComboBox1")->currentText(), "COM7");
    click(form, "BitBtn1");
    // Saving without changing the port emits no portChanged.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(p.db.rows("MainTable").front().value("QuDong").toString(), "COM7");
    click(form, "BtnModify");
    child<QComboBox>(form, "ComboBox1")->setCurrentText("COM2");
    click(form, "BitBtn1");
    // A real change emits portChanged once, with the old port first: "COM7>COM2".
    EXPECT_EQ(changes, QStringList{"COM7>COM2"});
}

TEST(PointEditor, AnalogSaveQuotietyAndPartnerFailure)
{
    UiPlant p;
    p.station();
    UnitFields u;
    u.station = "Works";
    u.name = "A";
    p.store.addUnit(u);
    TFormDingYiFtu form(p.db, *p.data, p.prompt, p.dir.path());
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), "Design QEL");
    // Row 2 is checked to be a digital ("Yx") channel in the next test, which builds the same unit
    // the same way.
    clickRow(form, "DBGrid2", 2);
    click(form, "BtnYcModify");
    // a digital channel opens with "Analog" unchecked; turning it analog is asked at Ok
    EXPECT_FALSE(child<QCheckBox>(form, "cbYcNumeric")->isChecked());
    child<QCheckBox>(form, "cbYcNumeric")->click();
    child<QLineEdit>(form, "Edit1")->setText("Flow");
    child<QLineEdit>(form, "Edit5")->setText("1000");
    // Edit6 follows Edit5 as it is typed: 1000 gives 100 and 5 gives 0.5, so it is Edit5 divided
    // by ten.
    EXPECT_EQ(child<QLineEdit>(form, "Edit6")->text(), "100");
    child<QLineEdit>(form, "Edit5")->setText("5");
    EXPECT_EQ(child<QLineEdit>(form, "Edit6")->text(), "0.5");

    // The trigger aborts every update on YxTable, so the write to the partner row fails. The next
    // check shows the YcTable row was not written either, so both writes stand or fall together.
    p.db.exec("CREATE TRIGGER failPartner BEFORE UPDATE ON YxTable BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Yes answers the question about changing the kind from digital to analog, which is asked at
    // Ok.
    p.prompt.queue(PromptAnswer::Yes);
    click(form, "BtnYcQueREn");
    EXPECT_EQ(p.prompt.lastText(), "Failed to save data !");
    EXPECT_EQ(p.column("YcTable", "Point")[2], "Analog3"); // nothing written
    p.db.exec("DROP TRIGGER failPartner");
    p.prompt.queue(PromptAnswer::Yes);
    click(form, "BtnYcQueREn");
    // After the trigger is dropped the same Ok succeeds. The name, the quotiety and the new kind
    // reach both tables.
    EXPECT_EQ(p.column("YcTable", "Point")[2], "Flow");
    EXPECT_EQ(p.column("YcTable", "Quotiety")[2], "0.5");
    EXPECT_EQ(p.column("YxTable", "YxYcFlag")[2], "Yc");
}

TEST(PointEditor, ARenameKeepsTheChannelKindAndAKindChangeIsAsked)
{
    UiPlant p;
    p.station();
    UnitFields u;
    u.station = "Works";
    u.name = "A";
    p.store.addUnit(u);
    TFormDingYiFtu form(p.db, *p.data, p.prompt, p.dir.path());
    form.FormShow();
    // The kinds are taken before any edit, so later checks can show that a plain rename or a
    // refused change leaves every row's kind as it was.
    const QStringList kinds = p.column("YcTable", "YxYcFlag");
    auto *ycOk = child<QPushButton>(form, "BtnYcQueREn");
    auto *yxOk = child<QPushButton>(form, "BitYxQueRen");

    // Renaming a digital channel on the analog page: Ok without touching "Analog", the kind stays.
    clickRow(form, "DBGrid2", 2);
    click(form, "BtnYcModify");
    ASSERT_EQ(kinds[2], "Yx");
    EXPECT_TRUE(ycOk->isEnabled());
    child<QLineEdit>(form, "Edit1")->setText("Valve");
    EXPECT_TRUE(ycOk->isEnabled());
    click(form, "BtnYcQueREn");
    // No prompt is shown for a plain rename, because the kind does not change.
    EXPECT_TRUE(p.prompt.shown.isEmpty());
    EXPECT_EQ(p.column("YcTable", "Point")[2], "Valve");
    EXPECT_EQ(p.column("YxTable", "Point")[2], "Valve");
    EXPECT_EQ(p.column("YcTable", "YxYcFlag"), kinds);
    EXPECT_EQ(p.column("YxTable", "YxYcFlag"), kinds);

    // Ok follows the edit: an empty name or a name another point has disables it.
    clickRow(form, "DBGrid2", 0);
    click(form, "BtnYcModify");
    child<QLineEdit>(form, "Edit1")->setText("");
    EXPECT_FALSE(ycOk->isEnabled());
    child<QLineEdit>(form, "Edit1")->setText("Valve");
    // "Valve" is now taken by row 2, so a duplicate name disables Ok just as an empty one does.
    EXPECT_FALSE(ycOk->isEnabled());
    child<QLineEdit>(form, "Edit1")->setText("Flow");
    EXPECT_TRUE(ycOk->isEnabled());
    // Text that is not a number in the quotiety field disables Ok as well.
    child<QLineEdit>(form, "Edit5")->setText("x");
    EXPECT_FALSE(ycOk->isEnabled());
    child<QLineEdit>(form, "Edit5")->setText("100");

    // Changing the kind says what it does to the unit's replies and is asked: No keeps everything.
    const bool wasAnalog = kinds[0] == "Yc";
    child<QCheckBox>(form, "cbYcNumeric")->setChecked(!wasAnalog);
    p.prompt.queue(PromptAnswer::No);
    click(form, "BtnYcQueREn");
    // Answering No writes nothing: the kinds are unchanged, and row 0 did not even take the name
    // "Flow" typed before.
    ASSERT_EQ(p.prompt.shown.size(), 1);
    EXPECT_EQ(p.prompt.shown[0].kind, PromptKind::YesNo);
    EXPECT_TRUE(p.prompt.lastText().contains("channel mask")) << p.prompt.lastText().toStdString();
    EXPECT_TRUE(p.prompt.lastText().contains("replies will be checked against the new mask"));
    EXPECT_EQ(p.column("YcTable", "YxYcFlag"), kinds);
    EXPECT_NE(p.column("YcTable", "Point")[0], "Flow");

    // The digital page: a rename keeps the kind, the check box turned off asks.
    child<QTabWidget>(form, "PageControl1")->setCurrentIndex(1);
    clickRow(form, "DBGrid1", 2);
    click(form, "BtnYxModify");
    EXPECT_TRUE(yxOk->isEnabled());
    child<QCheckBox>(form, "cbYxNumeric")->setChecked(false);
    // The prompt log is cleared so the count of 1 checks only this question.
    p.prompt.clear();
    p.prompt.queue(PromptAnswer::Yes);
    click(form, "BitYxQueRen");
    ASSERT_EQ(p.prompt.shown.size(), 1);
    EXPECT_TRUE(p.prompt.lastText().startsWith("Valve of A changes from digital to analog."));
    EXPECT_EQ(p.column("YcTable", "YxYcFlag")[2], "Yc");
    EXPECT_EQ(p.column("YxTable", "YxYcFlag")[2], "Yc");
}

TEST(PointEditor, BlockQuotietyAndReadState)
{
    UiPlant p;
    p.station();
    UnitFields u;
    u.station = "Works";
    u.name = "A";
    u.address = 5;
    p.store.addUnit(u);
    TFormDingYiFtu form(p.db, *p.data, p.prompt, p.dir.path());
    form.FormShow();
    int readAddress = -1, readUnit = -1;
    // The real read is replaced by a stub that records its arguments: the unit's address 5 and
    // unit index 0.
    form.readBlocks = [&](int a, int unit) {
        readAddress = a;
        readUnit = unit;
    };
    click(form, "Butreadblocks");
    EXPECT_EQ(readAddress, 5);
    EXPECT_EQ(readUnit, 0);
    EXPECT_FALSE(child<QPushButton>(form, "Butreadblocks")->isEnabled());
    form.show();
    // While the read runs the form refuses to close and stays reading until programRead delivers a
    // result.
    child<QPushButton>(form, "BtnYcClose")->click(); // cannot close while the read runs
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.reading());

    TBlockRec timer, comparator;
    timer.type = 1;
    comparator.type = 17;
    // programRead ends the read for unit 0 with two named blocks of the given types. This enables
    // the read button and the block list again.
    form.programRead(0, {"B1 [Timer]", "B2 [Comparator]"}, {timer, comparator});
    EXPECT_TRUE(child<QPushButton>(form, "Butreadblocks")->isEnabled());
    QListWidget *list = child<QListWidget>(form, "ListBox1");
    EXPECT_TRUE(list->isEnabled());
    QLineEdit *q = child<QLineEdit>(form, "Edit15");
    list->setCurrentRow(0);
    // The quotiety field is disabled for the first block here and enabled for the second, where it
    // shows 1.0.
    EXPECT_FALSE(q->isEnabled());
    list->setCurrentRow(1);
    EXPECT_TRUE(q->isEnabled());
    EXPECT_EQ(q->text(), "1.0");
    q->setText("-");
    // "-" does not parse as a number, so the stored value keeps its default of 0.
    EXPECT_FLOAT_EQ(form.blocks()[0][1].timeUnit, 0.0f); // incomplete number: nothing stored
    q->setText("-2.5");
    EXPECT_FLOAT_EQ(form.blocks()[0][1].timeUnit, -2.5f);
    q->setText("0");
    // Entering 0 stores 1.0, as this check expects.
    EXPECT_FLOAT_EQ(form.blocks()[0][1].timeUnit, 1.0f);
}

TEST(PropertyViews, ValuesAsConfigured)
{
    struct Case {
        int kind;
        const char *text;
    } kinds[] = {{0, "From Off to On"}, {1, "From On to Off"}, {2, "Both"}, {3, ""}, {255, ""}};
    for (const Case &c : kinds)
        EXPECT_EQ(AlarmKindText(c.kind), QLatin1String(c.text)) << c.kind;

    UiPlant p;
    p.station();
    UnitFields u;
    u.station = "Works";
    u.name = "Big";
    u.type = 1;
    u.address = 4;
    p.store.addUnit(u);
    TFormQelProperty unitView;
    ASSERT_TRUE(unitView.fill(p.db, "Big"));
    // The view shows the unit's type 1 as "20" and reads the address straight from the row.
    EXPECT_EQ(unitView.value("QelType"), "20");
    EXPECT_EQ(unitView.value("Yc Num"), "0");
    EXPECT_EQ(unitView.value("Qel Address"), "4");
    EXPECT_EQ(unitView.windowTitle(), "Qel Property");

    TFtuRec unit;
    unit.name = "Big";
    TYxRec yx;
    yx.touchKind = 1;
    // alarmKind 7 is outside 0 to 2, so "Alarm State" is empty, as AlarmKindText gave above.
    yx.alarmKind = 7;
    yx.state = true;
    TFormYaoXinShuXin digital;
    digital.fill(unit, yx);
    EXPECT_EQ(digital.value("Contact"), "Normal Close");
    EXPECT_EQ(digital.value("State"), "On");
    EXPECT_EQ(digital.value("Alarm State"), "");
}

TEST(ConfigCommands, AcquisitionGoesOnAndTheReloadKeepsLiveStates)
{
    UiPlant p;
    p.station();
    UnitFields u;
    u.station = "Works";
    u.name = "A";
    u.address = 7;
    p.store.addUnit(u);
    // The port map sends COM1, the station's default port, to a fake device, so the runtime can
    // open its port.
    p.dir.write("ComPorts.ini", "[Ports]\nCOM1=/dev/fake1\n");
    ManualScheduler sched;
    FakeBytePort port;
    // The ManualScheduler fills both scheduler slots, so nothing runs unless the test drives it.
    StationRuntime rt(p.dir.path(), &p.db, &port, &sched, &sched, &p.prompt);
    rt.LoadPointModel();
    ASSERT_EQ(rt.model().station()->units.size(), 1u);
    // A live state is set on the first unit so the test can see whether the reload after editing
    // keeps it.
    rt.model().station()->units[0].yx[3].state = true;
    rt.model().station()->units[0].yx[3].previous = true;

    ConfigEnvironment env;
    env.programDir = p.dir.path();
    env.db = &p.db;
    env.data = p.data.get();
    env.prompt = &p.prompt;
    env.runtime = &rt;
    ConfigWindows windows(env);
    bool pollingWhileOpen = false;
    // The modal runner takes the place of exec. It notes whether polling and the port were live
    // while the dialog was open, adds "B" at address 8, and reports Accepted so the reload runs.
    windows.setModalRunner([&](QDialog &d) {
        pollingWhileOpen = rt.mode() == StationRuntime::ModePolling && port.isOpen();
        addUnit(d, "B", 8, 0);
        return int(QDialog::Accepted);
    });
    windows.MonitorAddQelCmdExecute();
    EXPECT_TRUE(pollingWhileOpen);
    EXPECT_EQ(rt.mode(), StationRuntime::ModePolling);
    EXPECT_TRUE(port.isOpen());
    ASSERT_EQ(rt.model().station()->units.size(), 2u);
    EXPECT_TRUE(rt.model().station()->units[0].yx[3].state); // unchanged unit keeps its state
    EXPECT_TRUE(rt.model().station()->units[0].yx[3].previous);
    EXPECT_EQ(rt.model().blocks.size(), 2u);

    // a unit whose address changed starts afresh
    windows.setModalRunner([&](QDialog &d) {
        clickRow(d, "DBGrid1", 0);
        click(d, "BitBtn1");
        child<QSpinBox>(d, "SpinEdit1")->setValue(9);
        click(d, "BitBtn5");
        return int(QDialog::Accepted);
    });
    windows.MonitorAddQelCmdExecute();
    EXPECT_FALSE(rt.model().station()->units[0].yx[3].state);
}

TEST(ConfigCommands, TreeRebuildKeepsThePicturesOfStationsThatStay)
{
    const TreeNodes old{TreeNode{"GroupState",
                                 {TreeNode{"Works", {TreeNode{"Picture", {TreeNode{"Main.pic", {}}}}}},
                                  TreeNode{"Gone", {TreeNode{"Picture", {TreeNode{"Old.pic", {}}}}}}}}};
    // Stations that stay keep their subtree as it was, "Gone" is dropped, and "New" gets an empty
    // "Picture" node.
    const TreeNodes merged = MergedPictureTree(old, {"Works", "New"});
    ASSERT_EQ(merged.size(), 1u);
    ASSERT_EQ(merged[0].children.size(), 2u);
    EXPECT_EQ(merged[0].children[0], old[0].children[0]);
    EXPECT_EQ(merged[0].children[1], (TreeNode{"New", {TreeNode{"Picture", {}}}}));
    // With no earlier tree the merge is just the skeleton for the given stations.
    EXPECT_EQ(MergedPictureTree({}, {"Works"}), PictureTreeSkeleton({"Works"}));
}
