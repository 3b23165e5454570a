/*
 * Keeps the six status panel texts and the message list and emits a signal for each change, so the
 * main window can mirror them without polling. The list is a row model whose lines are coloured by
 * the kind their text ends with.
 */
#include "acquisition/StationStatus.h"

#include <QLocale>

namespace scada {

QString StationStatus::panelText(int panel) const
{
    // A panel number out of range reads as an empty string.
    return panel >= 0 && panel < kPanels ? m_panels[size_t(panel)] : QString();
}

void StationStatus::setPanelText(int panel, const QString &text)
{
    // A panel out of range is ignored and no signal is emitted.
    if (panel < 0 || panel >= kPanels)
        return;
    m_panels[size_t(panel)] = text;
    emit statusTextChanged(panel, text);
}

void MessageListModel::prepend(const QString &line)
{
    // A new line is one row inserted at row 0, so views add a row instead of resetting.
    beginInsertRows({}, 0, 0);
    m_lines.prepend(line);
    endInsertRows();
}

void MessageListModel::clear()
{
    // Clearing an empty list sends no reset.
    if (m_lines.isEmpty())
        return;
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const QString &line = m_lines[index.row()];
    if (role == Qt::DisplayRole)
        return line;
    if (role == Qt::ForegroundRole)
        return StationStatus::ColourOf(StationStatus::KindOf(line));
    return {};
}

void StationStatus::InsertMessage(const QString &line)
{
    // The list is emptied only once it holds more than the limit: with 1001 lines the next insert
    // clears it and leaves that line alone.
    if (m_messages.rowCount() > kMessageListLimit) {
        m_messages.clear();
        emit messagesCleared();
    }
    m_messages.prepend(line);
    emit messageInserted(line);
}

void StationStatus::ClearMessages()
{
    m_messages.clear();
    // The signal is emitted even when the list was already empty.
    emit messagesCleared();
}

QString StationStatus::DatedLine(const QDateTime &when, const QString &text)
{
    return when.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  ") +
           when.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ") + text;
}

QString StationStatus::ClockText(const QDateTime &when)
{
    // An English locale keeps the day name and AM/PM out of the system's language.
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
    // Error lines are purple.
    return QColor(128, 0, 128);
}

} // namespace scada
