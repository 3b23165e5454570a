#pragma once
// What the station tells the operator about its run: the texts of the six
// status bar panels and the message list (newest first). The list holds at
// most kMessageListLimit lines: a line that would go past it clears the list
// first. The main window mirrors both through the signals.

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace scada {

class StationStatus : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanels = 6;
    static constexpr int kMessageListLimit = 1000;

    using QObject::QObject;

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    const QStringList &messages() const { return m_messages; }
    void InsertMessage(const QString &line);
    void ClearMessages();

    // A message-list line stamped with a date and time:
    // "yyyy-MM-dd  hh:mm:ss  " + text.
    static QString DatedLine(const QDateTime &when, const QString &text);
    // A date and time in the clock format of status panel 5.
    static QString ClockText(const QDateTime &when);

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
    QStringList m_messages;
};

} // namespace scada
