/*
 * Thin wrappers over QDesktopServices, plus copying a built-in file into the user's temporary
 * folder.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace scada {

bool OpenUrlWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool OpenWithDesktop(const QString &path)
{
    return OpenUrlWithDesktop(QUrl::fromLocalFile(path));
}

QString TemporaryCopy(const QString &resource, const QString &fileName)
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(fileName);
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(path);
    if (!QFile::copy(resource, path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

} // namespace scada
