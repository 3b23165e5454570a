#pragma once
// The desktop: files and web addresses handed to the user's default
// application, and temporary copies of built-in files for it to open.

#include <QString>
#include <QUrl>

namespace scada {

// Opens a file or a web address with the desktop's default application.
bool OpenUrlWithDesktop(const QUrl &url);
// The same for a local file.
bool OpenWithDesktop(const QString &path);

// Writes a built-in file (a Qt resource) to the user's temporary folder
// under fileName, readable by the desktop's applications, and returns its
// path; empty when it cannot be written.
QString TemporaryCopy(const QString &resource, const QString &fileName);

} // namespace scada
