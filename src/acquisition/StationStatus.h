#pragma once
// What the station tells the operator about its run: the texts of the six
// status bar panels and the message list (newest first). The list holds at
// most kMessageListLimit lines: a line that would go past it clears the list
// first. The list is a model (MessageListModel) that the main window's list
// view shows: a line is one row inserted at the top, never a rebuild; the
// panels are mirrored through the signals.

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace scada {

// The message-list lines, newest first, coloured by their kind.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    const QStringList &lines() const { return m_lines; }
    void prepend(const QString &line);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_lines;
};

class StationStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanels = 6;
    static constexpr int kMessageListLimit = 1000;

    using QObject::QObject;

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    const QStringList &messages() const { return m_messages.lines(); }
    MessageListModel &messageModel() { return m_messages; }
    void InsertMessage(const QString &line);
    void ClearMessages();

    // A message-list line stamped with a date and time:
    // "yyyy-MM-dd  hh:mm:ss  " + text.
    static QString DatedLine(const QDateTime &when, const QString &text);
    // A date and time in the clock format of status panel 5.
    static QString ClockText(const QDateTime &when);
    // Status panel 5 shows this date and time (formatted once a second).
    void showClock(const QDateTime &now)
    {
        const qint64 second = now.toSecsSinceEpoch();
        if (second == m_clockSecond)
            return;
        m_clockSecond = second;
        setPanelText(5, ClockText(now));
    }

    // What a message-list line tells: an event to on, an event to off, or
    // anything else (communication errors, failures), and its text colour.
    enum class MessageKind { EventOn, EventOff, Error };
    static MessageKind KindOf(const QString &line);
    static QColor ColourOf(MessageKind kind);

signals:
    void statusTextChanged(int panel, const QString &text);
    void messageInserted(const QString &line);
    void messagesCleared();

private:
    std::array<QString, kPanels> m_panels;
    MessageListModel m_messages;
    qint64 m_clockSecond = -1; // the second panel 5 shows
};

} // namespace scada
