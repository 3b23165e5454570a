// "Browse" opens a new report browser each time, maximized and modal,
// without waiting inside the command; closing it frees it.
#include "app/MainWindow.h"
#include "reports/BuiltInReports.h"
#include "reports/ui/ReportBrowser.h"
#include "reports/ui/ReportDesigner.h"
#include "support/TempDir.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace scada;

TEST(ReportBrowseCommand, OpensAMaximizedModalBrowserThatIsFreedOnClose)
{
    TempPlant plant;
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    QAction *browse = form.action(QStringLiteral("ReportBrowseCmd"));
    ASSERT_TRUE(browse->isEnabled());
    browse->trigger(); // returns: the browser runs in the main event loop
    QPointer<TFormReportBrowse> first = form.findChild<TFormReportBrowse *>();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(first->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(first->windowTitle(), "Report Browse");
    // the plant has no Report.ini: nothing to design yet
    EXPECT_TRUE(prompt.saw("The file " + plant.file("Report/Report.ini") + "not exist !"));
    EXPECT_FALSE(first->findChild<QPushButton *>("btnDesign")->isEnabled());
    first->findChild<QPushButton *>("btnClose")->click();
    QDeadlineTimer deadline(5000);
    while (!first.isNull() && !deadline.hasExpired())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    browse->trigger();
    EXPECT_EQ(form.findChildren<TFormReportBrowse *>().size(), 1); // a new one
}

TEST(ReportBrowseCommand, DesignOpensTheDesignerBesideTheBrowserWithTheExamplesRights)
{
    TempPlant plant;
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    WriteReportExamples(plant.path());
    form.action(QStringLiteral("ReportBrowseCmd"))->trigger();
    auto *browser = form.findChild<TFormReportBrowse *>();
    ASSERT_NE(browser, nullptr);
    browser->ExamplesListClick(8);
    auto *design = browser->findChild<QPushButton *>("btnDesign");
    ASSERT_TRUE(design->isEnabled());
    design->click();
    // a window of the browser's, so the modal browser does not block it
    auto *designer = browser->findChild<ReportDesigner *>();
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(designer->windowTitle(), "Designer For Report ");
    EXPECT_FALSE(designer->findChild<QAction *>("actSave")->isVisible());
    EXPECT_FALSE(designer->findChild<QAction *>("DataSettings")->isEnabled());
    designer->close();
}
