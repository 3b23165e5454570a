#include "acquisition/StationStatus.h"

#include <QLocale>

namespace scada {

QString StationStatus::panelText(int panel) const
{
    return panel >= 0 && panel < kPanels ? m_panels[size_t(panel)] : QString();
}

void StationStatus::setPanelText(int panel, const QString &text)
{
    if (panel < 0 || panel >= kPanels)
        return;
    m_panels[size_t(panel)] = text;
    emit statusTextChanged(panel, text);
}

void StationStatus::InsertMessage(const QString &line)
{
    if (m_messages.size() > kMessageListLimit) {
        m_messages.clear();
        emit messagesCleared();
    }
    m_messages.prepend(line);
    emit messageInserted(line);
}

void StationStatus::ClearMessages()
{
    m_messages.clear();
    emit messagesCleared();
}

QString StationStatus::DatedLine(const QDateTime &when, const QString &text)
{
    return when.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  ") +
           when.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + text;
}

QString StationStatus::ClockText(const QDateTime &when)
{
    return QLocale(QLocale::English).toString(when, QStringLiteral("yyyy-M-d  dddd  hh:mm:ss AP"));
}

StationStatus::MessageKind StationStatus::KindOf(const QString &line)
{
    // Event lines end with their change text (see Recorder::ChangeText).
    if (line.endsWith(QLatin1String("from Off to On")))
        return MessageKind::EventOn;
    if (line.endsWith(QLatin1String("from On to Off")))
        return MessageKind::EventOff;
    return MessageKind::Error;
}

QColor StationStatus::ColourOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::EventOn:
        return QColor(Qt::red);
    case MessageKind::EventOff:
        return QColor(0, 128, 0);
    case MessageKind::Error:
        break;
    }
    return QColor(128, 0, 128);
}

} // namespace scada
