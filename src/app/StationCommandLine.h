#pragma once
// The station's command line and the plant folder it runs. A plant is any
// folder: `--plant DIR` names it; without it, a folder or picture file given
// as the argument names it; else the current folder when it holds a plant
// (`Table/` or `Main.pic`); else the executable's folder, as a copied
// executable expects — except the folder the program is installed in, which
// is never a plant: then the user chooses one.

#include <QString>
#include <QStringList>

namespace scada {

struct StationOptions {
    QString plant;      // --plant DIR
    QString positional; // a plant folder or a picture file in one
    bool help = false;
    bool version = false;
    QString error; // not empty: the arguments are wrong (usage, exit 2)
};

// args: the arguments after the program name. The window system's own
// options (-platform NAME, -style NAME, -display D, ...) are left for Qt.
StationOptions ParseStationArguments(const QStringList &args);
QString StationUsage();
QString StationHelp();

// True when dir holds a plant's database folder or main picture.
bool IsPlantFolder(const QString &dir);

// The folder the station runs, or an empty string when none is named or
// found and the user must choose one (see the comment at the top).
QString ResolvePlantFolder(const StationOptions &options, const QString &currentDir, const QString &executableDir,
                           const QString &installedBinDir);

} // namespace scada
