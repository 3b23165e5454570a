/*
 * Checks the About dialog for product "QEL" with branding number 0: its title, product and version
 * labels, the maker block's text, and that clicking the web and mail labels passes the web link
 * and the mailto-prefixed address to openLink. An unknown branding number shows the first maker
 * block.
 */
#include "app/AboutDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace scada;

TEST(AboutBox, ShowsProductVersionAndMakerBlockAndOpensLinks)
{
    TFormAbout about("QEL", 0, nullptr);
    QStringList opened;
    // Replacing openLink captures the links instead of opening them.
    about.openLink = [&](const QString &link) { opened << link; };
    about.show();
    EXPECT_EQ(about.windowTitle(), "About this system");
    EXPECT_EQ(about.findChild<QLabel *>("ProductName")->text(), "Scada for  QEL ");
    EXPECT_EQ(about.findChild<QLabel *>("Version")->text(), "Version: " SCADA_VERSION);
    const MakerBlock &maker = TFormAbout::makerBlocks().first();
    auto *web = about.findChild<QLabel *>("WebLabel1");
    auto *mail = about.findChild<QLabel *>("MailLabel");
    EXPECT_EQ(web->text(), maker.web1);
    EXPECT_EQ(about.findChild<QLabel *>("Company")->text(), maker.company);

    QTest::mouseClick(web, Qt::LeftButton);
    QTest::mouseClick(mail, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({maker.web1, "mailto:" + maker.mail}));

    // A branding number without a block falls back to the first block.
    TFormAbout other("QEL", 7, nullptr);
    other.show();
    EXPECT_EQ(other.findChild<QLabel *>("Company")->text(), maker.company);
}
