/*
 * Turns the station's arguments into StationOptions, supplies the usage and help texts, and picks
 * the plant folder to run. ParseStationArguments stops at the first bad argument and records why
 * in error. ResolvePlantFolder tries --plant first, then the positional argument, then the current
 * folder when it looks like a plant, then the executable's folder. It returns an empty string when
 * the executable sits in the installed bin folder and holds no plant.
 */
#include "app/StationCommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace scada {

namespace {
// Qt's own options that take a value; they stay on the command line for
// QApplication, which removes them.
const QStringList kQtOptionsWithValue = {QStringLiteral("-platform"),
                                         QStringLiteral("-platformpluginpath"),
                                         QStringLiteral("-platformtheme"),
                                         QStringLiteral("-plugin"),
                                         QStringLiteral("-qwindowgeometry"),
                                         QStringLiteral("-geometry"),
                                         QStringLiteral("-qwindowtitle"),
                                         QStringLiteral("-title"),
                                         QStringLiteral("-qwindowicon"),
                                         QStringLiteral("-icon"),
                                         QStringLiteral("-style"),
                                         QStringLiteral("-stylesheet"),
                                         QStringLiteral("-display"),
                                         QStringLiteral("-session"),
                                         QStringLiteral("-name")};
// These value-less Qt flags are skipped, so they count neither as unknown options nor as the
// positional argument.
const QStringList kQtFlags = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"), QStringLiteral("-nograb"),
                              QStringLiteral("-dograb"), QStringLiteral("-sync")};
} // namespace

StationOptions ParseStationArguments(const QStringList &args)
{
    StationOptions o;
    // Help and version only set flags and parsing goes on, so a later bad argument still fills
    // error.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            o.version = true;
        } else if (a == QLatin1String("--plant") || a.startsWith(QLatin1String("--plant="))) {
            QString value;
            if (a == QLatin1String("--plant")) {
                if (i + 1 >= args.size()) {
                    o.error = QStringLiteral("option '--plant' needs a folder");
                    return o;
                }
                // The next argument is taken as the folder even when it starts with a dash.
                value = args[++i];
            } else {
                // mid(8) drops the eight characters of "--plant=", so "--plant=/srv/p" gives
                // "/srv/p"; "--plant=" alone gives an empty value, which is rejected below.
                value = a.mid(8);
            }
            if (value.isEmpty()) {
                o.error = QStringLiteral("option '--plant' needs a folder");
                return o;
            }
            // When --plant is given more than once, the last value wins.
            o.plant = value;
        } else if (kQtOptionsWithValue.contains(a)) {
            // Skipping the value keeps, for example, "fusion" in "-style fusion" from being read
            // as the positional argument.
            ++i; // the value belongs to the option
        } else if (kQtFlags.contains(a)) {
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            o.error = QStringLiteral("unknown option '%1'").arg(a);
            return o;
        } else if (o.positional.isEmpty()) {
            // Only one positional argument is accepted; a second one is reported as unexpected.
            o.positional = a;
        } else {
            o.error = QStringLiteral("unexpected argument '%1'").arg(a);
            return o;
        }
    }
    return o;
}

QString StationUsage()
{
    return QStringLiteral("usage: scada [--plant DIR] [DIR | FILE.pic]\n"
                          "       scada --help | --version\n");
}

QString StationHelp()
{
    return StationUsage() +
           QStringLiteral("\nThe SCADA master station: polls the plant's field units, shows its pictures and\n"
                          "records its history.\n\n"
                          "  --plant DIR   run the plant kept in DIR (created when missing)\n"
                          "  DIR, FILE.pic run the plant in DIR, or the plant that holds the picture\n"
                          "  -h, --help    show this help and exit\n"
                          "  -v, --version show the version and exit\n\n"
                          "Without a plant, the current folder is run when it holds Table/ or Main.pic,\n"
                          "else the folder of the executable; an installed program asks for a plant.\n");
}

bool IsPlantFolder(const QString &dir)
{
    const QDir d(dir);
    return QFileInfo(d.filePath(QStringLiteral("Table"))).isDir() ||
           QFileInfo(d.filePath(QStringLiteral("Main.pic"))).isFile();
}

QString ResolvePlantFolder(const StationOptions &options, const QString &currentDir, const QString &executableDir,
                           const QString &installedBinDir)
{
    // Relative paths are resolved against currentDir, not the process's working directory, and
    // then cleaned.
    const auto absolute = [&](const QString &path) { return QDir::cleanPath(QDir(currentDir).absoluteFilePath(path)); };
    if (!options.plant.isEmpty())
        return absolute(options.plant);
    if (!options.positional.isEmpty()) {
        const QFileInfo given(absolute(options.positional));
        // A file gives its folder, so "pics/Main.pic" resolves to currentDir/pics; anything else,
        // including a path that does not exist, is taken as the folder itself.
        return given.isFile() ? given.absolutePath() : given.absoluteFilePath();
    }
    if (IsPlantFolder(currentDir))
        return QDir::cleanPath(currentDir);
    const QString exe = QDir::cleanPath(executableDir);
    // The empty result covers the case the help text describes as asking for a plant: the
    // executable lies in installedBinDir, and that folder has neither Table/ nor Main.pic.
    if (!installedBinDir.isEmpty() && exe == QDir::cleanPath(installedBinDir) && !IsPlantFolder(exe))
        return {};
    return exe;
}

} // namespace scada
