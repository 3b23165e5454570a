/*
 * Checks how the station's command line is read and how the plant folder is found from it.
 * ParseStationArguments turns the arguments into options, and ResolvePlantFolder combines those
 * options with the current folder, the executable's folder and the installed folder into a plant
 * path, or an empty string when none applies. RecentPlants and PlantChooser cover that empty case:
 * recent plants are kept in settings and offered in a dialog, which can also pick another folder.
 */
#include "app/StationCommandLine.h"
#include "app/PlantChooser.h"
#include "support/TempDir.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

using namespace scada;

TEST(StationCommandLine, ParsesPlantHelpVersionAndRefusesUnknownOptions)
{
    // One row per argument list: the expected plant option, the first positional argument, the
    // help and version flags, and whether an error is expected.
    struct Case {
        QStringList args;
        QString plant, positional;
        bool help, version, error;
    };
    // Qt's own options, such as -platform with its value and -reverse, are passed over, so
    // "Main.pic" and "/srv/c" end up positional. These are errors: --plant with no value or an
    // empty one, an unknown option, and a second positional argument.
    const Case cases[] = {
        {{}, "", "", false, false, false},
        {{"--plant", "/srv/a"}, "/srv/a", "", false, false, false},
        {{"--plant=/srv/b"}, "/srv/b", "", false, false, false},
        {{"--help"}, "", "", true, false, false},
        {{"-h"}, "", "", true, false, false},
        {{"--version"}, "", "", false, true, false},
        {{"-platform", "offscreen", "Main.pic"}, "", "Main.pic", false, false, false},
        {{"-reverse", "/srv/c"}, "", "/srv/c", false, false, false},
        {{"--plant"}, "", "", false, false, true},
        {{"--plant="}, "", "", false, false, true},
        {{"--bogus"}, "", "", false, false, true},
        {{"-x"}, "", "", false, false, true},
        {{"a", "b"}, "", "a", false, false, true},
    };
    for (const Case &c : cases) {
        const StationOptions o = ParseStationArguments(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(!o.error.isEmpty(), c.error) << o.error.toStdString();
        if (c.error)
            continue;
        EXPECT_EQ(o.plant, c.plant);
        EXPECT_EQ(o.positional, c.positional);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
    }
}

TEST(StationCommandLine, PlantFolderComesFromTheOptionTheArgumentTheCurrentFolderOrTheExecutable)
{
    TempPlant plantDir;   // holds Table/
    TempPlant pictureDir; // holds Main.pic only
    TempPlant plain;      // no plant
    TempPlant exeDir;
    ASSERT_TRUE(QDir(plantDir.path()).mkpath("Table"));
    pictureDir.write("Main.pic", "x");
    pictureDir.write("Pumps.pic", "x");
    const QString installed = exeDir.path();
    // installed is exeDir, so an executable in exeDir counts as the installed copy and never names
    // a plant.
    const auto resolve = [&](const QStringList &args, const QString &cwd, const QString &exe) {
        return ResolvePlantFolder(ParseStationArguments(args), cwd, exe, installed);
    };

    // An explicit --plant wins even when the current folder is itself a plant.
    EXPECT_EQ(resolve({"--plant", plain.path()}, plantDir.path(), exeDir.path()), plain.path());
    // A relative --plant is taken from the current folder.
    EXPECT_EQ(resolve({"--plant", "sub/plant"}, plain.path(), exeDir.path()), plain.path() + "/sub/plant");
    // A picture names the plant that holds it.
    EXPECT_EQ(resolve({pictureDir.file("Pumps.pic")}, plain.path(), exeDir.path()), pictureDir.path());
    EXPECT_EQ(resolve({pictureDir.path()}, plain.path(), exeDir.path()), pictureDir.path());
    // The current folder when it is a plant (Table/ or Main.pic).
    EXPECT_EQ(resolve({}, plantDir.path(), exeDir.path()), plantDir.path());
    EXPECT_EQ(resolve({}, pictureDir.path(), exeDir.path()), pictureDir.path());
    // Else a copied executable's folder is its plant ...
    EXPECT_EQ(resolve({}, plain.path(), plantDir.path()), plantDir.path());
    // The executable's folder need not look like a plant: plain/copy has neither Table/ nor
    // Main.pic and is still returned.
    EXPECT_EQ(resolve({}, plain.path(), plain.path() + "/copy"), plain.path() + "/copy");
    // ... but the folder the program is installed in never is: choose.
    EXPECT_EQ(resolve({}, plain.path(), exeDir.path()), QString());
}

TEST(PlantChooser, RemembersRecentPlantsNewestFirstAndChoosesOne)
{
    TempPlant home;
    TempPlant a, b;
    QSettings settings(home.file("scada.conf"), QSettings::IniFormat);
    RecentPlants recent(settings);
    // kMax + 2 folders go past the stored limit. None of them exists, so list() leaves them out
    // while the setting still holds kMax entries.
    for (int i = 0; i < RecentPlants::kMax + 2; ++i)
        recent.remember(home.path() + QString("/gone%1").arg(i)); // folders that do not exist
    recent.remember(a.path());
    recent.remember(b.path());
    recent.remember(a.path()); // again: moves to the front, once
    EXPECT_EQ(recent.list(), QStringList({a.path(), b.path()}));
    EXPECT_EQ(settings.value("RecentPlants").toStringList().size(), RecentPlants::kMax);

    PlantChooser chooser(recent.list());
    chooser.show();
    auto *list = chooser.findChild<QListWidget *>("RecentPlantList");
    ASSERT_NE(list, nullptr);
    // Row 1 is b, because a was remembered last and stands first.
    list->setCurrentRow(1);
    chooser.findChild<QPushButton *>("OpenPlant")->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.chosen(), b.path());

    PlantChooser empty({});
    empty.show();
    EXPECT_FALSE(empty.findChild<QPushButton *>("OpenPlant")->isEnabled());
    // chooseFolder takes the place of the folder dialog; the trailing slash it returns is dropped
    // from chosen().
    empty.chooseFolder = [&](QWidget *) { return a.path() + "/"; };
    empty.findChild<QPushButton *>("OtherPlant")->click();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_EQ(empty.chosen(), a.path());
}
