// The main window's services start the history backup on a timer of its own.
#include "app/MainWindow.h"
#include "history/Backup.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace scada;

TEST(BackupService, RunsOnItsOwnTimer1BesideTheMainWindowsTimer1)
{
    TempPlant plant;
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    auto *backup = form.findChild<MonthlyBackup *>("Formbackupdda");
    ASSERT_NE(backup, nullptr);
    // Two timers named Timer1 exist, one on the backup and one on the form; searching only direct
    // children keeps each lookup on its own object.
    auto *own = backup->findChild<QTimer *>("Timer1", Qt::FindDirectChildrenOnly);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->interval(), 100);
    EXPECT_TRUE(own->isActive());
    // Searching only the form's direct children skips the backup's timer, so the EXPECT_NE proves
    // two separate objects with their own 100 ms and 1000 ms intervals.
    auto *modem = form.findChild<QTimer *>("Timer1", Qt::FindDirectChildrenOnly);
    ASSERT_NE(modem, nullptr);
    EXPECT_NE(modem, own);
    EXPECT_EQ(modem->interval(), 1000);
}
