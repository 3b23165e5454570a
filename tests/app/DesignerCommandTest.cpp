// "Draw tools" opens the picture designer modally without a nested event
// loop; the station keeps polling while it is open.
#include "acquisition/StationRuntime.h"
#include "app/MainForm.h"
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
