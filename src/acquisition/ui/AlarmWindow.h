#pragma once
// The dockable "Alarms" list: the alarms of AlarmList, newest first, with
// time, unit, point, change and level, coloured by level; "Acknowledge"
// acknowledges the selected alarms, or all shown when none is selected, for
// the logged-in user. A refusal is shown in the window itself: nothing here
// waits for the operator.

#include <QDockWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace scada {

class AlarmList;

class TAlarmWindow : public QDockWidget {
    Q_OBJECT
public:
    // currentUser names the logged-in user; empty when nobody is.
    TAlarmWindow(AlarmList &alarms, std::function<QString()> currentUser, QWidget *parent = nullptr);

    void Refresh();
    void AcknowledgeClick();

    // The text colour of an alarm level.
    static QColor LevelColour(int level);

private:
    AlarmList &m_alarms;
    std::function<QString()> m_currentUser;
    QTreeWidget *m_list;
    QPushButton *m_ack;
    QLabel *m_note;
};

} // namespace scada
