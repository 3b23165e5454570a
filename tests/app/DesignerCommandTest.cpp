// "Draw tools" opens the picture designer modally without a nested event
// loop; the station keeps polling while it is open.
#include "acquisition/StationRuntime.h"
#include "app/MainWindow.h"
#include "designer/ui/DesignerWindow.h"
#include "live/ui/LivePicture.h"
#include "pictures/PictureFile.h"
#include "support/TempDir.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace scada;

TEST(DesignerCommand, DrawToolsOpensTheDesignerAndPollingGoesOn)
{
    TempPlant plant;
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    auto *designer = form.findChild<TFormDrawPicture *>();
    ASSERT_NE(designer, nullptr);
    const auto modeBefore = form.runtime().mode();
    QAction *draw = form.action(QStringLiteral("MonitorDrawToolsCmd"));
    draw->setEnabled(true);
    draw->trigger(); // returns: the designer runs in the main event loop
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(designer->isModal());
    EXPECT_EQ(designer->session().DocumentName, kUntitled);
    EXPECT_EQ(form.runtime().mode(), modeBefore);
    designer->reject();
    EXPECT_FALSE(designer->isVisible());
}

// Closing the designer reloads the live picture only when the picture on
// display was among those it saved.
TEST(DesignerCommand, ClosingReloadsTheShownPictureOnlyWhenItWasSaved)
{
    TempPlant plant;
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    auto *designer = form.findChild<TFormDrawPicture *>();
    QAction *draw = form.action(QStringLiteral("MonitorDrawToolsCmd"));
    draw->setEnabled(true);

    PictureDocument shown;
    shown.Add(gtLine);
    plant.write("Main.pic", WritePicture(shown));
    ASSERT_TRUE(form.picture().OpenPictureQuietly(plant.file("Main.pic")));
    ASSERT_EQ(form.picture().Objects().size(), 1u);
    // the file changes on disk meanwhile: a reload would show two objects
    shown.Add(gtLine);
    plant.write("Main.pic", WritePicture(shown));

    const struct {
        const char *document;
        size_t shownAfter;
    } cases[] = {{"Other.pdc", 1}, {"Main.pdc", 3}};
    for (const auto &c : cases) {
        draw->trigger();
        DesignerSession &s = designer->session();
        for (int i = 0; i < 3; ++i)
            s.Doc.Objects.push_back(CreateObject(gtLine));
        s.DocumentName = plant.file(c.document);
        ASSERT_TRUE(s.Save()) << c.document;
        designer->reject();
        EXPECT_EQ(form.picture().Objects().size(), c.shownAfter) << c.document;
        EXPECT_EQ(form.picture().ShownFile(), plant.file("Main.pic"));
    }
}
