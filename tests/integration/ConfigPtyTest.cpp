// The point editor's "Read blocks" against a simulated unit over a pty: the
// list shows the blocks read, polling goes on after the read, and the block
// file has them once the editor is closed.

#include "SimBench.h"

#include "acquisition/PointModelLoader.h"
#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "acquisition/ui/ControlCommands.h"
#include "config/ConfigStore.h"
#include "config/ui/ConfigWindows.h"
#include "config/ui/PointEditor.h"
#include "platform/Prompt.h"
#include "platform/QtTimerService.h"
#include "platform/SerialBytePort.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

using namespace scada;

namespace {

// One unit at address 1 holding a two-block program of types 7 and 14. The test expects these back
// as "B1 [On Delay]" and "B2 [Up counter]" and as the block file's two records.
const char *kPlant = R"({"replyDelayMs": 5, "units": [
    {"address": 1, "size": 1, "analogMask": 0, "byte5": 0, "outputs": 0,
     "program": [ {"type": 7, "data": [0, 0, 0, 0, 4, 0, 80]},
                  {"type": 14, "data": [0, 0, 0, 0, 0, 1, 0]} ]}]})";

// A plant folder whose database holds the station "Works" with the given
// units (name, address, type), added as the unit dialog adds them.
struct WorksPlant {
    struct Unit {
        const char *name;
        int address;
        int type;
    };
    // Runs after the members are built, so dir already exists. ok records only CreateDataBase's
    // result; the station and units are still saved through ConfigStore even when it is false, so
    // every test checks ok first.
    explicit WorksPlant(std::initializer_list<Unit> units)
    {
        QDir(dir.path()).mkpath("Table");
        db = std::make_unique<Database>(dir.path());
        ok = CreateDataBase(*db, prompt);
        ConfigStore store(*db, dir.path());
        StationFields st;
        st.name = "Works";
        store.saveStation(st, true);
        for (const Unit &unit : units) {
            UnitFields u;
            u.station = "Works";
            u.name = unit.name;
            u.address = unit.address;
            u.type = unit.type;
            store.addUnit(u);
        }
    }
    TempPlant dir;
    FakePrompt prompt;
    std::unique_ptr<Database> db;
    bool ok = false;
};

} // namespace

TEST(ConfigPty, ReadBlocksListsTheProgramAndTheBlockFileKeepsIt)
{
    WorksPlant plant({{"Pump", 1, 1}});
    ASSERT_TRUE(plant.ok);
    TempPlant &dir = plant.dir;
    FakePrompt &prompt = plant.prompt;
    Database &db = *plant.db;
    TDataModule1 data(db);

    // The simulator is started before the runtime so that the runtime finds a line when it opens
    // the port.
    SimBench bench(kPlant, dir.path());
    QObject owner;
    QtTimerService timers(&owner);
    SystemClock clock;
    SerialBytePort port;
    StationRuntime rt(dir.path(), &db, &port, &timers, &clock, &prompt);
    ControlCommands control(nullptr, rt, timers, clock, prompt, db, dir.path());
    rt.LoadPointModel();
    ASSERT_TRUE(rt.link().portResult());
    // Frames with code 0x09 are what these tests count as polls; two of them show the runtime is
    // polling before the editor opens.
    ASSERT_TRUE(waitFor([&] { return bench.countCode(0x09) >= 2; }, 5000));

    ConfigEnvironment env;
    env.programDir = dir.path();
    env.db = &db;
    env.data = &data;
    env.prompt = &prompt;
    env.runtime = &rt;
    env.control = &control;
    ConfigWindows windows(env);
    QStringList listed;
    bool closeRefusedWhileReading = false;
    int pollsAfterRead = 0;
    // Replaces running the dialog modally: the lambda drives the opened editor and its return
    // value stands in for the dialog's result.
    windows.setModalRunner([&](QDialog &d) {
        d.show();
        d.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(2);
        d.findChild<QPushButton *>("Butreadblocks")->click();
        auto &form = static_cast<TFormDingYiFtu &>(d);
        // A reject issued while the read is still running must leave the dialog visible.
        // closeRefusedWhileReading is true only if it stayed shown and still reports reading.
        d.reject();
        closeRefusedWhileReading = d.isVisible() && form.reading();
        QListWidget *list = d.findChild<QListWidget *>("ListBox1");
        // The list fills only when the read completes, up to 10 s.
        EXPECT_TRUE(waitFor([&] { return list->count() > 0; }, 10000));
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        EXPECT_TRUE(waitFor([&] { return rt.mode() == StationRuntime::ModePolling; }, 5000));
        const int polls = bench.countCode(0x09);
        // The wait's result is ignored here; the count of polls after the read is checked below as
        // greater than 2.
        waitFor([&] { return bench.countCode(0x09) > polls + 2; }, 5000);
        pollsAfterRead = bench.countCode(0x09) - polls;
        d.accept();
        return int(QDialog::Accepted);
    });
    windows.MonitorDesignQelCmdExecute();
    EXPECT_TRUE(closeRefusedWhileReading);
    EXPECT_EQ(listed, (QStringList{"B1 [On Delay]", "B2 [Up counter]"}));
    EXPECT_GT(pollsAfterRead, 2) << "polling goes on while the editor stays open";
    // Read back after the editor closed, the block file must hold one program of two records whose
    // types match kPlant.
    const std::vector<TBlocks> file = LoadBlocksFile(dir.path(), 1);
    ASSERT_EQ(file.size(), 1u);
    ASSERT_EQ(file[0].size(), 2u);
    EXPECT_EQ(file[0][0].type, 7);
    EXPECT_EQ(file[0][1].type, 14);
    EXPECT_EQ(rt.mode(), StationRuntime::ModePolling);
    EXPECT_TRUE(rt.link().portOpen());
}

TEST(ConfigPty, RecordingGoesOnWhileTheUnitEditorIsOpen)
{
    WorksPlant plant({{"Pump", 1, 1}, {"Feeder", 2, 0}});
    ASSERT_TRUE(plant.ok);
    TempPlant &dir = plant.dir;
    FakePrompt &prompt = plant.prompt;
    Database &db = *plant.db;
    TDataModule1 data(db);

    SimBench bench(R"({"replyDelayMs": 5, "units": [
        {"address": 1, "size": 1, "analogMask": 0}, {"address": 2, "size": 0, "analogMask": 0}]})",
                   dir.path());
    QObject owner;
    QtTimerService timers(&owner);
    SystemClock clock;
    SerialBytePort port;
    StationRuntime rt(dir.path(), &db, &port, &timers, &clock, &prompt);
    // The recorder writes input changes into the daily table named below.
    Recorder rec(rt, db, prompt, timers, clock);
    rt.LoadPointModel();
    ASSERT_TRUE(rt.link().portResult());
    const QString yx = DailyTableName(1, QDate::currentDate());
    // Zero until the table first exists, so waits can start before any event.
    auto events = [&] { return db.hasTable(yx) ? db.recordCount(yx) : 0; };
    const auto polls = [&] { return bench.countCode(0x09); };

    // One simulated input change; exactly one recorded event is required before the editor opens.
    ASSERT_EQ(bench.sim->command("input 1 5 3 1"), "ok");
    ASSERT_TRUE(waitFor([&] { return events() == 1; }, 5000));

    ConfigEnvironment env;
    env.programDir = dir.path();
    env.db = &db;
    env.data = &data;
    env.prompt = &prompt;
    env.runtime = &rt;
    ConfigWindows windows(env);
    bool recordedWhileOpen = false;
    windows.setModalRunner([&](QDialog &d) {
        // an input toggled while the engineer edits is recorded at once
        EXPECT_EQ(bench.sim->command("input 2 5 1 1"), "ok");
        // The change made while the dialog is up must be recorded within 5 s. That shows recording
        // does not stop for the modal editor.
        recordedWhileOpen = waitFor([&] { return events() == 2; }, 5000);
        d.findChild<QPushButton *>("BtnAdd")->click();
        d.findChild<QLineEdit *>("Edit1")->setText("Tank");
        d.findChild<QSpinBox *>("SpinEdit1")->setValue(3);
        d.findChild<QSpinBox *>("SpinEdit2")->setValue(0); // not polled
        d.findChild<QPushButton *>("BitBtn5")->click();
        return int(QDialog::Accepted);
    });
    windows.MonitorAddQelCmdExecute();
    EXPECT_TRUE(recordedWhileOpen);
    // After the dialog adds Tank, the reloaded model has three units and the port stays open in
    // polling mode.
    EXPECT_EQ(rt.model().station()->units.size(), 3u);
    EXPECT_TRUE(rt.link().portOpen());
    EXPECT_EQ(rt.mode(), StationRuntime::ModePolling);
    // both inputs stay on: the reload records no new event for them
    const int at = polls();
    // Six more polls after the reload with the count still at 2: the inputs left on are not
    // recorded again as new events.
    ASSERT_TRUE(waitFor([&] { return polls() >= at + 6; }, 5000));
    EXPECT_EQ(events(), 2);
}

TEST(ConfigPty, RenamingAPointKeepsTheUnitAnsweringAndRecording)
{
    WorksPlant plant({{"Pump", 1, 1}});
    ASSERT_TRUE(plant.ok);
    TempPlant &dir = plant.dir;
    FakePrompt &prompt = plant.prompt;
    Database &db = *plant.db;
    // Every channel digital: the unit's mask is 0, as the simulated unit's.
    db.exec("UPDATE YcTable SET YxYcFlag = 'Yx'");
    db.exec("UPDATE YxTable SET YxYcFlag = 'Yx'");
    TDataModule1 data(db);

    SimBench bench(R"({"replyDelayMs": 5, "units": [{"address": 1, "size": 1, "analogMask": 0}]})", dir.path());
    QObject owner;
    QtTimerService timers(&owner);
    SystemClock clock;
    SerialBytePort port;
    StationRuntime rt(dir.path(), &db, &port, &timers, &clock, &prompt);
    Recorder rec(rt, db, prompt, timers, clock);
    rt.LoadPointModel();
    ASSERT_TRUE(rt.link().portResult());
    const QString yx = DailyTableName(1, QDate::currentDate());
    auto events = [&] { return db.hasTable(yx) ? db.recordCount(yx) : 0; };
    ASSERT_EQ(bench.sim->command("input 1 5 3 1"), "ok");
    ASSERT_TRUE(waitFor([&] { return events() == 1; }, 5000));

    ConfigEnvironment env;
    env.programDir = dir.path();
    env.db = &db;
    env.data = &data;
    env.prompt = &prompt;
    env.runtime = &rt;
    ConfigWindows windows(env);
    windows.setModalRunner([&](QDialog &d) {
        d.show();
        // The analog page, the first channel: a new name and Ok, nothing else touched.
        auto *grid = d.findChild<QTableView *>("DBGrid2");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Setting the current index alone does not emit clicked, so the signal is emitted by hand
        // to act like the row being clicked.
        emit grid->clicked(grid->model()->index(0, 0));
        d.findChild<QPushButton *>("BtnYcModify")->click();
        auto *ok = d.findChild<QPushButton *>("BtnYcQueREn");
        d.findChild<QLineEdit *>("Edit1")->setText("Inflow");
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
        d.accept();
        return int(QDialog::Accepted);
    });
    windows.MonitorDesignQelCmdExecute();
    // No prompt may appear during the rename.
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.lastText().toStdString();
    EXPECT_EQ(db.rows("YcTable").front().value("Point").toString(), "Inflow");
    // The rename must leave unit 0's analog mask at 0.
    EXPECT_EQ(AnalogMask(rt.model().ycFlags, 0), 0u);

    // The unit still answers and its changes are still recorded.
    ASSERT_EQ(bench.sim->command("input 1 5 4 1"), "ok");
    // A new input change after the edit must still reach the daily table.
    EXPECT_TRUE(waitFor([&] { return events() == 2; }, 5000));
    EXPECT_EQ(rt.mode(), StationRuntime::ModePolling);
}
