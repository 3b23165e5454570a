// The main window's layout: a toggle for every dock in "View", the alarm
// count opening the alarm list, the message list in a dock of its own
// beside a picture that stays whole, and the layout kept per plant.

#include "app/WindowLayout.h"
#include "app/MainWindow.h"
#include "live/ui/LivePicture.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include "DemoPlant.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace scada;

namespace {
// The fixture writes the demo plant into a fresh folder before each test. open() builds a main
// window on that folder, so a test can drop it with form.reset() and reopen it on the same plant
// and saved layout.
struct DemoForm : ::testing::Test {
    TempPlant plant;
    FakePrompt prompt;
    std::unique_ptr<TMainForm> form;
    void SetUp() override { ASSERT_TRUE(scadactl::WriteDemoPlant(plant.path()).ok); }
    void open(QSize size = {1366, 738})
    {
        form = std::make_unique<TMainForm>(plant.path(), prompt);
        form->resize(size);
        form->show();
        QCoreApplication::processEvents();
    }
    QDockWidget *dock(const char *name) { return form->findChild<QDockWidget *>(name); }
    // Looks up a View menu entry whose text equals the given text (for docks, their window title);
    // null when none matches.
    QAction *viewAction(const QString &text)
    {
        for (QAction *a : form->findChild<QMenu *>("ViewMenu")->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // The live picture is shown whole: its surface fits the scroll box.
    bool pictureWhole()
    {
        auto *scroll = form->findChild<QScrollArea *>("ScrollBox1");
        const QSize surface = form->picture().PaintBox1()->size();
        const QSize view = scroll->viewport()->size();
        // An empty surface counts as not whole, so a picture not yet laid out fails the check
        // instead of passing it.
        return !surface.isEmpty() && surface.width() <= view.width() && surface.height() <= view.height();
    }
};
} // namespace

TEST_F(DemoForm, EveryDockHasAViewToggleAndTheAlarmCountOpensTheAlarmList)
{
    open();
    auto *alarms = dock("DockAlarms");
    auto *messages = dock("DockMessages");
    ASSERT_TRUE(alarms && messages);
    EXPECT_EQ(messages->widget(), form->findChild<QListView *>("ListBoxmsg"));
    // Only docks placed directly on the main window are walked. Each must have a View toggle whose
    // check follows the dock's visibility.
    for (QDockWidget *d : form->findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        QAction *toggle = viewAction(d->windowTitle());
        ASSERT_NE(toggle, nullptr) << d->windowTitle().toStdString();
        d->close();
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(toggle->isChecked());
        toggle->trigger();
        EXPECT_TRUE(d->isVisible()) << d->windowTitle().toStdString();
    }

    alarms->close();
    QLabel *count = form->statusPanel(StationStatus::kPanels);
    // A click on this status bar panel must show the closed alarm dock, as the ViewGoToAlarms
    // action does.
    QTest::mouseClick(count, Qt::LeftButton);
    EXPECT_TRUE(alarms->isVisible());
    alarms->close();
    form->findChild<QAction *>("ViewGoToAlarms")->trigger();
    EXPECT_TRUE(alarms->isVisible());
    // F9 from the keyboard, with the main menu hidden
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    alarms->close();
    // F9 is sent to the window itself, so the shortcut must work without the menu bar, and the
    // focus must end up inside the alarm dock.
    QTest::keyClick(form.get(), Qt::Key_F9);
    EXPECT_TRUE(alarms->isVisible());
    EXPECT_TRUE(alarms->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_NE(form->findChild<QWidget *>("FormTrend"), nullptr) << "Ctrl+T opens a trend";
}

TEST_F(DemoForm, TheMessageListHasItsOwnDockAndThePictureStaysWhole)
{
    for (QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        // The saved layout is removed so each screen size starts from the default layout, not from
        // the one the previous pass left.
        QFile::remove(WindowLayoutFile(plant.path()));
        open(screen - QSize(0, 30)); // the window manager's title bar
        auto *messages = dock("DockMessages");
        EXPECT_TRUE(messages->isVisible());
        EXPECT_EQ(form->dockWidgetArea(messages), Qt::RightDockWidgetArea);
        EXPECT_TRUE(waitFor([&] { return pictureWhole(); }, 2000)) << screen.width();
        auto *scroll = form->findChild<QScrollArea *>("ScrollBox1");
        const QRect picture(scroll->mapTo(form.get(), QPoint(0, 0)), scroll->size());
        EXPECT_FALSE(picture.intersects(messages->geometry()));
        // The floating tool panel lies on the picture area, never over the
        // dock, and follows its right edge when the dock closes and opens.
        auto *tools = form->findChild<QWidget *>("Panel2");
        auto toolsOnPicture = [&] {
            const QRect area(scroll->viewport()->mapTo(form.get(), QPoint(0, 0)), scroll->viewport()->size());
            // The panel must lie inside the scroll viewport, with its right edge within 64 pixels
            // of the viewport's right edge. While the message dock is shown, the panel must not
            // overlap it.
            return area.contains(tools->geometry()) && area.right() - tools->geometry().right() < 64 &&
                   (!messages->isVisible() || !tools->geometry().intersects(messages->geometry()));
        };
        EXPECT_TRUE(waitFor(toolsOnPicture, 2000)) << screen.width();
        messages->close();
        EXPECT_TRUE(waitFor(toolsOnPicture, 2000)) << "dock closed, " << screen.width();
        messages->show();
        EXPECT_TRUE(waitFor(toolsOnPicture, 2000)) << "dock open again, " << screen.width();
        if (screen.width() == 1920)
            EXPECT_DOUBLE_EQ(form->picture().Zoom(), 1.0) << "room enough at full size";
        // The window is destroyed so that the next screen size opens a new one.
        form.reset();
    }
}

TEST_F(DemoForm, TheLayoutComesBackAfterARestart)
{
    open();
    form->findChild<QAction *>("ViewActualSize")->trigger();
    form->picture().SetZoom(1.5);
    dock("DockAlarms")->close();
    form->addDockWidget(Qt::LeftDockWidgetArea, dock("DockMessages"));
    form->action("ShowMainMenu")->trigger();
    form->action("ToolsMointorItem")->setChecked(false);
    // Destroying the window is what writes Layout.ini, which is checked next.
    form.reset();
    ASSERT_TRUE(QFile::exists(plant.file("Layout.ini")));

    // The reopened window must bring back every change made above: hidden alarms, the dock's area,
    // the zoom and the tool bars.
    open();
    EXPECT_FALSE(dock("DockAlarms")->isVisible());
    EXPECT_TRUE(dock("DockMessages")->isVisible());
    EXPECT_EQ(form->dockWidgetArea(dock("DockMessages")), Qt::LeftDockWidgetArea);
    EXPECT_DOUBLE_EQ(form->picture().Zoom(), 1.5);
    EXPECT_TRUE(form->findChild<QWidget *>("CoolBar1")->isVisible());
    EXPECT_FALSE(form->findChild<QWidget *>("ToolBarCeKong")->isVisible());
    EXPECT_TRUE(form->findChild<QWidget *>("ToolBarXiTong")->isVisible());

    // the data box closed by the operator stays closed
    form->action("veiw_ListBox1")->trigger();
    form.reset();
    open();
    EXPECT_FALSE(dock("DockMessages")->isVisible());
    // A new message line must not reopen a dock the operator closed.
    form->addMessageLine("a line");
    EXPECT_FALSE(dock("DockMessages")->isVisible());
}
