#pragma once
// The main window's layout kept per plant in "Layout.ini" in the plant
// folder (a QSettings INI file): the window's geometry and docks
// (QMainWindow::saveState), the live picture's zoom, and whether the data
// box, the main menu, its two tool bars and the picture tree are shown. A
// missing or unreadable file leaves the first-start layout.

#include <QByteArray>
#include <QString>

#include <optional>

namespace scada {

struct WindowLayout {
    QByteArray geometry;
    QByteArray state;
    std::optional<double> zoom; // unset: the picture is fitted while it is larger than the window
    bool dataBox = true;
    bool mainMenu = false;
    bool systemBar = true;
    bool monitorBar = true;
    bool pictureTree = false;
};

QString WindowLayoutFile(const QString &programDir);
// The layout stored for the plant; nothing when none is stored.
std::optional<WindowLayout> ReadWindowLayout(const QString &programDir);
// Stores the layout; false when the file cannot be written.
bool WriteWindowLayout(const QString &programDir, const WindowLayout &layout);

} // namespace scada
