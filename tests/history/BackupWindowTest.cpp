// The "Backup" window: the months' states and "Run now" with progress, run
// by the backup's own ticks; and its Manager command in the History menu.
#include "history/ui/BackupWindow.h"

#include "BackupPlant.h"
#include "platform/ManualScheduler.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

using namespace scada;
using namespace scada::test;

namespace {

QStringList rowTexts(QTableWidget *t, int row)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return out;
}

} // namespace

TEST(BackupWindow, ShowsTheMonthsAndRunNowCopiesThemWithProgress)
{
    BackupPlant p;
    p.add(0, QDate(2024, 3, 30), 3);
    p.add(1, QDate(2024, 3, 30), 2);
    p.add(0, QDate(2024, 4, 9), 1);
    ManualScheduler clock(at(2024, 4, 10, 12, 0, 0));
    MonthlyBackup backup(*p.db, clock, p.plant.path(), &clock);
    backup.cancel(); // the close of past months queued at start

    BackupWindow w(p.db.get(), &backup, p.plant.path());
    w.show();
    EXPECT_FALSE(w.isModal());
    auto *months = w.findChild<QTableWidget *>("BackupMonths");
    ASSERT_NE(months, nullptr);
    ASSERT_EQ(months->rowCount(), 2);
    EXPECT_EQ(rowTexts(months, 0), (QStringList{"2024-04", "0 / 1", "0 / 1", "not written"}));
    EXPECT_EQ(rowTexts(months, 1), (QStringList{"2024-03", "0 / 5", "0 / 1", "not written"}));

    auto *run = w.findChild<QPushButton *>("btRunNow");
    auto *bar = w.findChild<QProgressBar *>("BackupProgressBar");
    run->click();
    EXPECT_TRUE(backup.running());
    EXPECT_FALSE(run->isEnabled());
    int steps = 0;
    QObject::connect(&backup, &MonthlyBackup::runStepped, &w, [&](int done, int total) {
        ++steps;
        EXPECT_LE(done, total);
    });
    for (int i = 0; i < 200 && backup.running(); ++i)
        clock.advance(100);
    ASSERT_FALSE(backup.running());
    EXPECT_GT(steps, 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(w.findChild<QLabel *>("StatusText")->text(), "Backup finished.");
    EXPECT_TRUE(run->isEnabled());
    EXPECT_EQ(rowTexts(months, 0), (QStringList{"2024-04", "1 / 1", "1 / 1", "not written"}));
    EXPECT_EQ(rowTexts(months, 1), (QStringList{"2024-03", "5 / 5", "1 / 1", "Backup/History-202403.sqlite"}));
}

TEST(BackupWindow, TheManagersCommandInTheHistoryMenuShowsOneWindow)
{
    BackupPlant p;
    ManualScheduler clock(at(2024, 4, 10, 12, 0, 0));
    MonthlyBackup backup(*p.db, clock, p.plant.path(), &clock);
    QWidget window;
    auto *history = new QMenu(&window);
    history->setObjectName("History1");
    QAction *a = RegisterBackupCommands(&window, p.db.get(), &backup, p.plant.path());
    EXPECT_EQ(a->objectName(), "HistoryBackupCmd");
    EXPECT_EQ(a->text(), "Backup");
    EXPECT_TRUE(history->actions().contains(a));
    EXPECT_FALSE(a->isEnabled()); // until a Manager logs in
    a->setEnabled(true);
    a->trigger();
    a->trigger();
    const auto shown = window.findChildren<BackupWindow *>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0]->isVisible());

    BackupWindow none(nullptr, nullptr, p.plant.path()); // the database cannot be used
    none.show();
    EXPECT_FALSE(none.findChild<QPushButton *>("btRunNow")->isEnabled());
}
