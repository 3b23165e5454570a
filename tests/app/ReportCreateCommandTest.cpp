// "Create reprot" opens the report designer on an empty report that may be
// saved and may change its data settings, without holding the main window.
#include "app/MainWindow.h"
#include "platform/Prompt.h"
#include "reports/ui/ReportDesigner.h"
#include "support/TempDir.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace scada;

TEST(ReportCreateCommand, OpensAnEmptyReportInANonModalDesigner)
{
    TempPlant plant;
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    form.action("ReportCreateCmd")->setEnabled(true);
    prompt.clear();                            // start-up messages of the bare plant
    form.action("ReportCreateCmd")->trigger(); // returns at once: no nested loop
    auto *designer = form.findChild<ReportDesigner *>("ppDesigner1");
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(designer->isWindow());
    EXPECT_EQ(designer->windowTitle(), "Report Designer");
    EXPECT_TRUE(designer->fileName().isEmpty());
    EXPECT_TRUE(designer->layout().data.table.isEmpty());
    EXPECT_TRUE(designer->findChild<QAction *>("actSave")->isVisible());
    EXPECT_TRUE(designer->findChild<QAction *>("DataSettings")->isEnabled());
    EXPECT_TRUE(prompt.shown.isEmpty()) << prompt.lastText().toStdString();
}
