// From the designer to a lit lamp: a digital lamp drawn in the designer
// window of a running station, bound in "Design Digital" and saved as
// Main.pdc, shows in the main window the input that a simulated unit on a
// pty switches; scadactl names the point the lamp is bound to.

#include "SimBench.h"

#include "app/MainWindow.h"
#include "config/ConfigStore.h"
#include "designer/DesignerDocument.h"
#include "designer/ui/DesignerWindow.h"
#include "pictures/PictureFile.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Station "Works" on COM1 with two 10-channel units, as the unit dialog adds
// them: points "Digital1".."Digital10" in OffIndex order.
bool buildPlant(const QString &dir, FakePrompt &prompt)
{
    QDir(dir).mkpath("Table");
    Database db(dir);
    if (!CreateDataBase(db, prompt))
        return false;
    ConfigStore store(db, dir);
    StationFields st;
    st.name = "Works";
    store.saveStation(st, true);
    for (const auto &[name, address] : {std::pair{"Pump", 1}, std::pair{"Feeder", 2}}) {
        UnitFields u;
        u.station = "Works";
        u.name = name;
        u.address = address;
        store.addUnit(u);
    }
    return true;
}

const char *kUnits = R"({"replyDelayMs": 5, "units": [
    {"address": 1, "size": 0, "analogMask": 0}, {"address": 2, "size": 0, "analogMask": 0}]})";

// Runs act on the modal dialog of the given class that opens over window.
template <typename Dialog> void whenShown(QWidget *window, std::function<void(Dialog &)> act)
{
    QTimer::singleShot(0, window, [window, act] {
        Dialog *shown = nullptr;
        EXPECT_TRUE(waitFor(
            [&] {
                QWidget *top = QApplication::activeModalWidget();
                shown = top != window ? qobject_cast<Dialog *>(top) : nullptr;
                return shown != nullptr;
            },
            5000));
        if (shown)
            act(*shown);
    });
}

QColor lampPixel(LivePicture &picture, const TfrView &lamp)
{
    // (the window may show the picture scaled to fit)
    const QImage shot = picture.PaintBox1()->grab().toImage();
    return shot.pixelColor(picture.ToSurface(QPoint(lamp.Left + lamp.Width / 2, lamp.Top + lamp.Height / 2)));
}

} // namespace

TEST(DesignerPty, ALampDrawnInTheDesignerShowsTheInputOfTheUnit)
{
    TempPlant plant;
    FakePrompt prompt;
    ASSERT_TRUE(buildPlant(plant.path(), prompt));
    SimBench bench(kUnits, plant.path());
    ASSERT_FALSE(HasFailure());

    TMainForm form(plant.path(), prompt);
    form.show();
    ASSERT_TRUE(waitFor([&] { return bench.countCode(0x09) >= 4; }, 10000)) << "polling both units";

    // "Draw tools", then the digital tool and a drag on the page
    QAction *draw = form.action(QStringLiteral("MonitorDrawToolsCmd"));
    draw->setEnabled(true);
    draw->trigger();
    auto *designer = form.findChild<TFormDrawPicture *>();
    ASSERT_NE(designer, nullptr);
    ASSERT_TRUE(designer->isVisible());
    QAction *digitalTool = nullptr;
    for (QAction *a : designer->findChild<QToolBar *>("ObjectToolbar")->actions())
        if (a->data().toInt() == gtYx)
            digitalTool = a;
    ASSERT_NE(digitalTool, nullptr);
    digitalTool->trigger();
    ASSERT_EQ(designer->tool(), gtYx);

    // the editor opens after the insertion: the second unit's third row
    bool edited = false;
    whenShown<QDialog>(designer, [&](QDialog &d) {
        ASSERT_EQ(d.windowTitle(), "Design Digital");
        auto *stations = d.findChild<QComboBox *>("StationBox");
        auto *units = d.findChild<QComboBox *>("UnitBox");
        stations->setCurrentIndex(0);
        emit stations->activated(0);
        units->setCurrentIndex(1);
        emit units->activated(1);
        auto *grid = d.findChild<QTableView *>("Grid");
        ASSERT_EQ(grid->model()->rowCount(), 10);
        emit grid->clicked(grid->model()->index(2, 0));
        d.findChild<QPushButton *>("OkBtn")->click();
        edited = true;
    });
    QWidget *page = designer->pageArea();
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(page, QPoint(100, 100));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(edited);
    ASSERT_EQ(designer->session().Doc.Objects.size(), 1u);
    const TfrView &drawn = *designer->session().Doc.Objects[0];
    EXPECT_EQ(drawn.TypeCode, gtYx);
    EXPECT_EQ(drawn.BindStation, 1);
    EXPECT_EQ(drawn.BindUnit, 2);
    EXPECT_EQ(drawn.BindPoint, 3);

    // saved as Main.pdc through the file dialog: Main.pic is written beside it
    const QString pdc = QDir(plant.path()).filePath("Main.pdc");
    whenShown<QFileDialog>(designer, [&](QFileDialog &d) {
        d.selectFile(pdc);
        static_cast<QDialog &>(d).accept(); // as the Save button does
    });
    designer->saveDocument();
    ASSERT_EQ(designer->session().DocumentName, pdc);
    ASSERT_TRUE(QFileInfo::exists(plant.file("Main.pic")));
    designer->reject();
    // no picture was on display, so closing reloads none: "Load Main Form"
    form.action(QStringLiteral("LoadMainForm"))->trigger();

    // the main window's picture holds the lamp
    LivePicture &picture = form.picture();
    ASSERT_TRUE(waitFor([&] { return picture.Objects().size() == 1; }, 5000));
    ASSERT_EQ(picture.Objects()[0]->TypeCode, gtYx);
    const auto &lamp = static_cast<const TfrYxView &>(*picture.Objects()[0]);
    EXPECT_EQ(lamp.BindUnit, 2);
    EXPECT_EQ(lamp.BindPoint, 3);
    const QColor off = lampPixel(picture, lamp);
    EXPECT_EQ(off, QColor(0, 255, 0)) << "a new lamp's off colour";

    // Feeder's input byte 5 bit 2 is its third digital point
    ASSERT_EQ(bench.sim->command("input 2 5 2 1"), "ok");
    ASSERT_TRUE(waitFor([&] { return lamp.State == 1; }, 5000));
    EXPECT_TRUE(waitFor([&] { return lampPixel(picture, lamp) == QColor(255, 0, 0); }, 2000))
        << lampPixel(picture, lamp).name().toStdString();
    ASSERT_EQ(bench.sim->command("input 2 5 2 0"), "ok");
    ASSERT_TRUE(waitFor([&] { return lamp.State == 0; }, 5000));
    EXPECT_TRUE(waitFor([&] { return lampPixel(picture, lamp) == off; }, 2000));
    // another input of the unit leaves the lamp alone
    ASSERT_EQ(bench.sim->command("input 2 5 3 1"), "ok");
    const int polls = bench.countCode(0x09);
    ASSERT_TRUE(waitFor([&] { return bench.countCode(0x09) >= polls + 4; }, 5000));
    EXPECT_EQ(lamp.State, 0);

    // scadactl names the point the lamp shows
    test::ChildProcess ctl;
    ctl.p.start(test::kBuildDir + "/tools/scadactl/scadactl",
                {"pic", "bindings", plant.path(), plant.file("Main.pic")});
    ASSERT_TRUE(ctl.p.waitForFinished(10000));
    EXPECT_EQ(ctl.p.exitCode(), 0) << ctl.p.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(ctl.p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].trimmed(), lamp.ObjectName + ",5,1,2,3,Works,Feeder,Digital3");
}
