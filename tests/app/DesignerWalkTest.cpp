// An engineer's walk through the designer on the demo plant: as Manager,
// "Draw tools", open Main.pdc, drag a lamp, Save, close; "Load Main Form"
// shows the lamp where it was put, and the station's poll timer ran on
// throughout. With SCADA_SHOT_DIR set the designer with the lamp selected
// is also saved there as designer.png (for a look under a real display).
#include "acquisition/StationRuntime.h"
#include "app/MainWindow.h"
#include "live/ui/LivePicture.h"
#include "support/TempDir.h"
#include "users/UserRights.h"

#include "DemoPlant.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace scada;

TEST(DesignerWalk, ManagerMovesALampInMainAndTheLivePictureShowsIt)
{
    TempPlant plant;
    ASSERT_TRUE(scadactl::WriteDemoPlant(plant.path()).ok);
    ASSERT_TRUE(QFileInfo::exists(plant.file("Main.pdc")));
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    form.show();
    ASSERT_TRUE(ApplyUserRights(&form, QStringLiteral("Manager")));
    // The poll timer state and the runtime mode are captured before drawing starts. They are
    // compared again while the designer is open and after the live picture reloads.
    const bool polling = form.timers().isActive(QStringLiteral("Timer4"));
    const auto mode = form.runtime().mode();
    ASSERT_TRUE(polling) << "the station polls from its start";

    QAction *draw = form.action(QStringLiteral("MonitorDrawToolsCmd"));
    ASSERT_TRUE(draw->isEnabled()) << "Manager may draw";
    draw->trigger();
    auto *designer = form.findChild<TFormDrawPicture *>();
    ASSERT_TRUE(designer && designer->isVisible());
    EXPECT_EQ(form.timers().isActive(QStringLiteral("Timer4")), polling) << "polling goes on while drawing";
    EXPECT_EQ(form.runtime().mode(), mode);

    // "File" / "Open" with the file chosen
    struct Chooser : DesignerFileChooser {
        QString path;
        QString openDocument(const QString &) override { return path; }
        QString saveDocument(const QString &, const QString &) override { return path; }
    } chooser;
    chooser.path = plant.file("Main.pdc");
    designer->setFileChooser(&chooser);
    // Only actions without a submenu are matched, so a menu title that shares the text is passed
    // over; the first match in findChildren order wins, and nullptr comes back when none matches.
    auto menuItem = [&](const QString &text) {
        for (QAction *a : designer->findChildren<QAction *>())
            if (a->text() == text && !a->menu())
                return a;
        return static_cast<QAction *>(nullptr);
    };
    menuItem(QStringLiteral("Open"))->trigger();
    DesignerSession &s = designer->session();
    ASSERT_EQ(s.DocumentName, plant.file("Main.pdc"));
    TfrView *lamp = nullptr;
    for (const auto &o : s.Doc.Objects)
        if (o->TypeCode == gtYx) {
            lamp = o.get();
            break;
        }
    ASSERT_NE(lamp, nullptr) << "Main has a lamp";
    const QString name = lamp->ObjectName;
    const QPoint was(lamp->Left, lamp->Top);
    // Pressing at the lamp's centre makes the hit fall inside it: with Left 100 and Width 20 the
    // press lands at x 110.
    const QPoint centre = was + QPoint(lamp->Width / 2, lamp->Height / 2);
    QWidget *page = designer->pageArea();
    QTest::mousePress(page, Qt::LeftButton, {}, centre);
    QTest::mouseMove(page, centre + QPoint(24, 16));
    QTest::mouseRelease(page, Qt::LeftButton, {}, centre + QPoint(24, 16));
    // The lamp is expected to move by exactly the mouse offset of (24, 16) and to end up as the
    // only selected object.
    EXPECT_EQ(QPoint(lamp->Left, lamp->Top), was + QPoint(24, 16));
    EXPECT_EQ(s.Selection, std::set<int>{lamp->ObjectId});

    // The screenshot is taken only when the variable is set and not empty; mkpath creates the
    // folder first if it is absent.
    if (const QString shots = qEnvironmentVariable("SCADA_SHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        designer->grab().save(QDir(shots).filePath(QStringLiteral("designer.png")));
    }

    menuItem(QStringLiteral("Save"))->trigger();
    EXPECT_FALSE(s.Modified);
    menuItem(QStringLiteral("Exit"))->trigger();
    EXPECT_FALSE(designer->isVisible());
    // No prompt may appear during the whole walk; because Save cleared Modified before Exit,
    // closing asks nothing.
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.lastText().toStdString();

    // The live picture holds its own objects, so the lamp is found again by ObjectName instead of
    // through the designer's pointer.
    form.action(QStringLiteral("LoadMainForm"))->trigger();
    const TfrView *live = nullptr;
    for (const auto &o : form.picture().Objects())
        if (o->ObjectName == name)
            live = o.get();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(QPoint(live->Left, live->Top), was + QPoint(24, 16));
    EXPECT_EQ(form.timers().isActive(QStringLiteral("Timer4")), polling);
    EXPECT_EQ(form.runtime().mode(), mode);
    // The chooser is declared after the form and is destroyed before it, so the designer is told
    // to drop its pointer first.
    designer->setFileChooser(nullptr);
    form.shutdown();
}
