/*
 * Stores the main window's layout in Layout.ini in the given folder through QSettings in INI
 * format, and reads it back. ReadWindowLayout gives nothing when the file is absent, fails to
 * parse or carries another version. Otherwise each flag absent from the file keeps the struct's
 * default, and the zoom is taken only when it is a finite positive number.
 */
#include "app/WindowLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cmath>

namespace scada {

namespace {
// A file whose Window/Version differs or is missing (toInt then gives 0) is ignored as a whole.
constexpr int kLayoutVersion = 1;
} // namespace

QString WindowLayoutFile(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Layout.ini"));
}

std::optional<WindowLayout> ReadWindowLayout(const QString &programDir)
{
    const QString file = WindowLayoutFile(programDir);
    if (!QFileInfo::exists(file))
        return std::nullopt;
    QSettings s(file, QSettings::IniFormat);
    if (s.status() != QSettings::NoError || s.value(QStringLiteral("Window/Version")).toInt() != kLayoutVersion)
        return std::nullopt;
    WindowLayout l;
    l.geometry = s.value(QStringLiteral("Window/Geometry")).toByteArray();
    l.state = s.value(QStringLiteral("Window/State")).toByteArray();
    bool ok = false;
    const double zoom = s.value(QStringLiteral("Picture/Zoom")).toDouble(&ok);
    if (ok && std::isfinite(zoom) && zoom > 0)
        l.zoom = zoom;
    l.dataBox = s.value(QStringLiteral("Window/DataBox"), l.dataBox).toBool();
    l.mainMenu = s.value(QStringLiteral("Window/MainMenu"), l.mainMenu).toBool();
    l.systemBar = s.value(QStringLiteral("Window/SystemBar"), l.systemBar).toBool();
    l.monitorBar = s.value(QStringLiteral("Window/MonitorBar"), l.monitorBar).toBool();
    l.pictureTree = s.value(QStringLiteral("Window/PictureTree"), l.pictureTree).toBool();
    return l;
}

bool WriteWindowLayout(const QString &programDir, const WindowLayout &l)
{
    QSettings s(WindowLayoutFile(programDir), QSettings::IniFormat);
    s.setValue(QStringLiteral("Window/Version"), kLayoutVersion);
    s.setValue(QStringLiteral("Window/Geometry"), l.geometry);
    s.setValue(QStringLiteral("Window/State"), l.state);
    s.setValue(QStringLiteral("Window/DataBox"), l.dataBox);
    s.setValue(QStringLiteral("Window/MainMenu"), l.mainMenu);
    s.setValue(QStringLiteral("Window/SystemBar"), l.systemBar);
    s.setValue(QStringLiteral("Window/MonitorBar"), l.monitorBar);
    s.setValue(QStringLiteral("Window/PictureTree"), l.pictureTree);
    // Removing the key when zoom is unset keeps an earlier stored zoom from coming back on the
    // next read.
    if (l.zoom)
        s.setValue(QStringLiteral("Picture/Zoom"), *l.zoom);
    else
        s.remove(QStringLiteral("Picture/Zoom"));
    // sync writes the file now, so the status checked next reports a failed write.
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace scada
