// The control windows offscreen: password dialog, group control window,
// control colour dialog and the program read progress window.

#include "acquisition/BlockProgram.h"
#include "acquisition/RemoteControl.h"
#include "acquisition/StationRuntime.h"
#include "acquisition/ui/ControlColourDialog.h"
#include "acquisition/ui/ControlCommands.h"
#include "acquisition/ui/ControlPasswordDialog.h"
#include "acquisition/ui/GroupControlWindow.h"
#include "acquisition/ui/ReadBlockDialog.h"
#include "common/Colour.h"
#include "common/IniFile.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/PlantTables.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace scada;

// The request holds point name, password, state and unit name. Three wrong passwords reject the
// dialog, and each new showing starts the count again.
TEST(ControlUi, PasswordDialogAllowsThreeAttempts)
{
    FakePrompt prompt;
    TFormCheckQelPassword dlg(prompt);
    EXPECT_EQ(dlg.windowTitle(), "Check QEL Password ...");
    // "Breaker 1" becomes the direction group title and "4826" is the password that accepts. True
    // selects the on-to-off direction with status colour 255, and "Feeder North" fills the
    // current-unit line.
    dlg.setRequest({"Breaker 1", "4826", true, "Feeder North"});
    dlg.show();
    auto *edit = dlg.findChild<QLineEdit *>("EditPassword");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // "Current QEL:" names the unit; the direction group names the point
    EXPECT_EQ(dlg.findChild<QLineEdit *>("EditCurrent")->text(), "Feeder North");
    EXPECT_EQ(dlg.findChild<QGroupBox *>("RadioGroup1")->title(), "Breaker 1:");
    EXPECT_FALSE(dlg.findChild<QGroupBox *>("RadioGroup1")->isEnabled());
    EXPECT_TRUE(dlg.findChild<QRadioButton *>("RadioOnToOff")->isChecked());
    // Colour values pack blue in the high byte (0xFF0000 is blue, as the colour test shows), so
    // 255 is pure red here and 65280 further down is pure green.
    EXPECT_EQ(dlg.findChild<QFrame *>("PanelStatus")->palette().color(QPalette::Window), toQColor(255));

    // Escape does not close it.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());

    // Each of the three wrong tries gives "Password is invalid !". The second adds "You have only
    // once !", and the third adds "You have no chance !" and rejects the dialog.
    for (const char *typed : {"1", "2", "3"}) {
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(prompt.texts(), (QStringList{"Password is invalid !", "Password is invalid !", "You have only once !",
                                           "Password is invalid !", "You have no chance !"}));

    // Shown again: the count starts over; the right password accepts.
    prompt.clear();
    // This shorter request leaves the unit name empty. False switches to the off-to-on direction
    // and the green status colour.
    dlg.setRequest({"Breaker 1", "4826", false});
    dlg.show();
    EXPECT_EQ(dlg.findChild<QFrame *>("PanelStatus")->palette().color(QPalette::Window), toQColor(65280));
    EXPECT_TRUE(dlg.findChild<QRadioButton *>("RadioOffToOn")->isChecked());
    edit->setText("x");
    dlg.findChild<QPushButton *>("BtnOK")->click();
    // A wrong password empties the edit, so the next try starts from nothing.
    EXPECT_TRUE(edit->text().isEmpty());
    edit->setText("4826");
    dlg.findChild<QPushButton *>("BtnOK")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.texts(), QStringList{"Password is invalid !"});

    // A point named "None" cannot take a password; Close ends the dialog.
    dlg.setRequest({"None", "4826", false});
    dlg.show();
    EXPECT_FALSE(edit->isEnabled());
    dlg.findChild<QPushButton *>("BtnClose")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

namespace {

// Fixture with two units at station Works. Pump is at address 5, is of type 1 and has eight
// outputs named by OffIndex 13 to 20. Feeder is at address 6, is of type 0 and has four outputs.
class GroupUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<Database>(plant.path());
        ASSERT_TRUE(test::OpenPlantDatabase(*db, plant.path()));
        db->insert("FtuTable", {{"Station", "Works"}, {"FtuName", "Pump"}, {"FtuAddress", 5}, {"FtuType", 1}});
        db->insert("FtuTable", {{"Station", "Works"}, {"FtuName", "Feeder"}, {"FtuAddress", 6}, {"FtuType", 0}});
        for (int off = 13; off <= 20; ++off)
            db->insert("YxTable", {{"FtuName", "Pump"}, {"OffIndex", off}, {"Point", QString("out%1").arg(off)}});
        form = std::make_unique<TFormQelGroupControl>(*db, prompt, plant.path());
    }
    template <typename T> T *child(const QString &name) { return test::child<T>(form.get(), name); }
    // Ticking a unit in the list is what enables its output group and the Send button.
    void check(int row)
    {
        auto *list = child<QListWidget>("clbQelName");
        list->item(row)->setCheckState(Qt::Checked);
    }

    TempPlant plant;
    std::unique_ptr<Database> db;
    FakePrompt prompt;
    std::unique_ptr<TFormQelGroupControl> form;
};

} // namespace

TEST_F(GroupUi, EditSaveAndSendABatch)
{
    int sends = 0;
    form->setSendHandler([&] { ++sends; });
    form->show();
    EXPECT_EQ(form->windowTitle(), "Control for QEL Group");
    auto *list = child<QListWidget>("clbQelName");
    ASSERT_EQ(list->count(), 2);
    EXPECT_FALSE(child<QPushButton>("btnSend")->isEnabled());
    EXPECT_FALSE(child<QWidget>("GroupBoxPoints")->isEnabled());

    check(0);
    EXPECT_TRUE(child<QWidget>("GroupBoxPoints")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("btnSend")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("CheckBox8")->isVisibleTo(form.get()));
    // Outputs 0 and 3 take part; output 0 on, output 3 off.
    for (int k : {2, 3, 5, 6, 7, 8})
        child<QCheckBox>(QString("CheckBox%1").arg(k))->click();
    // A cleared checkbox disables its output panel. Clicking Point4 switches output 4 (index 3)
    // from on to off and shows its name out16, which is OffIndex 12 + 4.
    EXPECT_FALSE(child<QPushButton>("Point2")->isEnabled());
    child<QPushButton>("Point4")->click();
    EXPECT_EQ(form->currentPointText(), "out16");
    // Hovering names the output; leaving the area clears the name.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(child<QCheckBox>("CheckBox2"), &enter);
    EXPECT_EQ(form->currentPointText(), "out14");
    EXPECT_EQ(child<QLabel>("LabelPoint2")->text(), "out14");
    EXPECT_TRUE(child<QLabel>("LabelPoint4")->text().isEmpty());
    QApplication::sendEvent(child<QWidget>("GroupBoxPoints"), &leave);
    EXPECT_TRUE(form->currentPointText().isEmpty());
    EXPECT_FALSE(form->saved());

    child<QPushButton>("btnSend")->click();
    // Processing events lets work queued by the click finish before the send count and the files
    // are checked.
    QApplication::processEvents();
    EXPECT_EQ(sends, 1);
    EXPECT_TRUE(form->saved());
    // Each QelList line is address·65536 + enable mask·256 + state mask. Pump at 5 with outputs 0
    // and 3 enabled (0x09) and only output 0 on (0x01) gives 327680 + 2304 + 1 = 329985.
    EXPECT_EQ(plant.read("QelList.ini"), "329985\r\n");
    IniFile ini(plant.file("QelGroup.ini"));
    // QelCount counts every listed unit, not only the ticked ones. The per-output keys use the
    // zero-based index, so Point3 is output 4.
    EXPECT_EQ(ini.value("QelInfo", "QelCount"), "2");
    EXPECT_EQ(ini.value("QelInfo", "QEL0Status"), "1");
    EXPECT_EQ(ini.value("QEL0Info", "Point3Name"), "out16");
    EXPECT_EQ(ini.value("QEL0Info", "Point3Enable"), "1");
    EXPECT_EQ(ini.value("QEL0Info", "Point3Status"), "0");

    // A 4-output unit with every output enabled and on.
    check(1);
    EXPECT_FALSE(child<QCheckBox>("CheckBox5")->isVisibleTo(form.get()));
    child<QPushButton>("btnSave")->click();
    // Feeder appends 6·65536 + 0x0F·256 + 0x0F = 397071, with its four outputs enabled and on by
    // default.
    EXPECT_EQ(plant.read("QelList.ini"), "329985\r\n397071\r\n");
}

TEST_F(GroupUi, OutputPanelsShowTheirStateColours)
{
    form->show();
    check(0);
    child<QCheckBox>("CheckBox2")->click(); // output 2 out: off colour, disabled
    child<QPushButton>("Point3")->click();  // output 3 on -> off
    const struct {
        const char *panel;
        QColor colour;
    } cases[] = {{"Point1", QColor(255, 0, 0)}, {"Point2", QColor(0, 255, 0)}, {"Point3", QColor(0, 255, 0)}};
    // The window as the operator sees it: a panel drawn on its own may show
    // a colour that the window drawn whole does not.
    const QImage window = form->grab().toImage();
    ASSERT_FALSE(window.isNull());
    for (const auto &c : cases) {
        auto *panel = child<QPushButton>(c.panel);
        ASSERT_TRUE(panel->isVisibleTo(form.get())) << c.panel;
        // The panel's rectangle is mapped into window coordinates, so its pixels are read from the
        // grab of the whole window.
        const QRect area(panel->mapTo(form.get(), QPoint(0, 0)), panel->size());
        // most of the panel shows its colour (a frame may surround it)
        int same = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                same += window.pixelColor(x, y) == c.colour;
        // More than half the pixels must match, which leaves room for a frame around the panel.
        EXPECT_GT(same, area.width() * area.height() / 2) << c.panel;
    }
}

TEST_F(GroupUi, SendFromTheGroupWindowRunsTheBatchCommand)
{
    ManualScheduler sched;
    FakeBytePort port;
    // The manual scheduler serves both timer roles. ControlCommands opens the group window and
    // hands it to the callback below.
    StationRuntime rt(plant.path(), db.get(), &port, &sched, &sched, &prompt);
    ControlCommands commands(nullptr, rt, sched, sched, prompt, *db, plant.path());
    // Answering No to the confirmation keeps the batch from running, yet the unit list is still
    // written, as the QelList check shows.
    prompt.queue(PromptAnswer::No); // "Are you sure ?"
    commands.MonitorSetBatchCtrlCmdExecute([&](TFormQelGroupControl &f) {
        f.show();
        f.findChild<QListWidget *>("clbQelName")->item(0)->setCheckState(Qt::Checked);
        f.findChild<QPushButton *>("btnSend")->click();
        QApplication::processEvents();
        f.close();
        return 0;
    });
    // Nothing was edited, so Pump keeps all eight outputs enabled and on: 5·65536 + 0xFF·256 +
    // 0xFF = 393215.
    EXPECT_EQ(plant.read("QelList.ini"), QByteArray::number(5 * 65536 + 0xFF * 256 + 0xFF) + "\r\n");
    EXPECT_TRUE(prompt.saw("Are you sure ?"));
    EXPECT_FALSE(commands.batch().running());
}

TEST_F(GroupUi, UnsavedEditsClearAndColours)
{
    form->show();
    // Only Feeder is ticked, so saving on close writes only its line.
    check(1);
    prompt.queue(PromptAnswer::Yes);
    form->close();
    EXPECT_EQ(prompt.lastText(), "The Value was modified ,Save it ?");
    EXPECT_EQ(plant.read("QelList.ini"), "397071\r\n");

    form->show();
    // After the save, the window is filled again from the tables, with nothing modified and Feeder
    // unticked.
    EXPECT_TRUE(form->saved()) << "shown again from the tables";
    EXPECT_FALSE(form->units()[1].checked);
    prompt.queue(PromptAnswer::Yes);
    // Clear, confirmed with Yes, deletes QelGroup.ini and hides the window.
    child<QPushButton>("btnClear")->click();
    EXPECT_EQ(prompt.lastText(), "Clear all current infomation,\rand get the new value when it display next !");
    EXPECT_FALSE(QFile::exists(plant.file("QelGroup.ini")));
    EXPECT_FALSE(form->isVisible());

    // Colours: a cancelled chooser or dialog changes nothing; OK writes the file.
    form->show();
    QColor chosen = Qt::blue;
    bool chooserOk = false;
    int dialogResult = QDialog::Rejected;
    // The first callback stands for the colour dialog, whose Button1 and Button2 each ask the
    // second callback, the chooser, for a colour. The dialog's result decides whether the choices
    // are kept.
    form->setColourDialog(
        [&](TFormsetcontrolcolor &d) {
            EXPECT_EQ(d.windowTitle(), "set control color ");
            d.findChild<QPushButton *>("Button1")->click();
            d.findChild<QPushButton *>("Button2")->click();
            return dialogResult;
        },
        [&](const QColor &, QWidget *) { return chooserOk ? std::optional<QColor>(chosen) : std::nullopt; });
    chooserOk = true;
    // Chooser OK but dialog rejected: on keeps its default of 255 and no colour file is written.
    form->SetControlcolor1Click();
    EXPECT_EQ(form->colours().on, 255u);
    EXPECT_FALSE(QFile::exists(plant.file("controlcolor.set")));
    dialogResult = QDialog::Accepted;
    chooserOk = false;
    // Dialog accepted but chooser cancelled: both colours keep their defaults.
    form->SetControlcolor1Click();
    EXPECT_EQ(form->colours().on, 255u);
    EXPECT_EQ(form->colours().off, 65280u);
    chooserOk = true;
    form->SetControlcolor1Click();
    EXPECT_EQ(form->colours().on, 0xFF0000u) << "blue as a colour value";
    // Both buttons got blue from the chooser, so off equals on, and the accepted dialog wrote
    // controlcolor.set.
    EXPECT_EQ(form->colours().off, form->colours().on);
    EXPECT_EQ(LoadControlColours(plant.file("controlcolor.set")).off, 0xFF0000u);
}

// Reads a program block of unit 3 through the progress window, with the replies fed in by hand.
TEST(ControlUi, ProgramReadProgressWindow)
{
    TempPlant dir;
    ManualScheduler sched;
    FakeBytePort port;
    FakePrompt prompt;
    StationRuntime rt(dir.path(), nullptr, &port, &sched, &sched, &prompt);
    rt.InstallPointModel(test::OneStationPlant("", "COM1", {test::PlantUnit("Pump", 3, 0, 0)}));
    RemoteControl ctl(rt, sched, sched, prompt);
    BlockProgram prog(rt, ctl, sched, prompt, dir.path());
    // Writes made while the runtime started are dropped, so the access frame is the only write
    // checked.
    port.writes.clear();

    QPointer<TDlgReadBlock> dlg = StartProgramRead(nullptr, prog, 3, 0);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "Read blocks from QEL");
    EXPECT_TRUE(dlg->isVisible());
    QApplication::processEvents();
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], toBytes(BuildProgramAccessFrame(3, true)));
    // After the acknowledgement, records with code 0x0E arrive. Those with byte 4 at 1 are kept,
    // and one with 0xFF there ends the read.
    port.feed(test::Ack(3));
    Frame rec{};
    rec[0] = 0xAA;
    rec[1] = 3;
    rec[2] = 0x0E;
    rec[4] = 1;
    SealFrame(rec);
    port.feed(toBytes(rec));
    // The bar lags one record behind: it shows 0 after the first record and 1 after the second.
    EXPECT_EQ(dlg->bar()->value(), 0);
    port.feed(toBytes(rec));
    EXPECT_EQ(dlg->bar()->value(), 1);
    rec[4] = 0xFF;
    SealFrame(rec);
    port.feed(toBytes(rec));
    QApplication::processEvents();
    // processEvents does not carry out deferred deletion here, so those events are sent
    // explicitly. The QPointer reads null once the dialog is freed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull()) << "closed and freed at the end of the read";
    // The two records with byte 4 at 1 are stored in block 0; the closing 0xFF record is not
    // stored.
    EXPECT_EQ(rt.model().blocks[0].size(), 2u);
}
