/*
 * Builds the exception log's file path, its bracketed timestamp and its line text, and appends a
 * finished line to the file. FormatExceptionLogLine joins ExceptionLogTimestamp with the class
 * name and message, and AppendExceptionLog writes whatever text it is handed.
 */
#include "history/ExceptionLog.h"

#include <QDir>
#include <QFile>

namespace scada {

QString ExceptionLogPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("except.txt"));
}

QString ExceptionLogTimestamp(const QDateTime &when)
{
    const QDate d = when.date();
    QString text = QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
    const QTime t = when.time();
    // Midnight is compared with milliseconds included, so 00:00:00.500 still gets its time,
    // written "0:00:00".
    if (t != QTime(0, 0, 0, 0))
        text += QLatin1Char(' ') + t.toString(QStringLiteral("H:mm:ss"));
    return text;
}

QString FormatExceptionLogLine(const QDateTime &when, const QString &className, const QString &message)
{
    return QLatin1Char('[') + ExceptionLogTimestamp(when) + QStringLiteral("]  ") + className + message +
           QLatin1Char('\n');
}

bool AppendExceptionLog(const QString &programDir, const QString &line)
{
    QFile file(ExceptionLogPath(programDir));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    // The close flushes the buffered bytes, so the error is checked after it; a short write or a
    // failed flush both give false.
    return written && file.error() == QFileDevice::NoError;
}

} // namespace scada
