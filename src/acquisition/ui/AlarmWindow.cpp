#include "acquisition/ui/AlarmWindow.h"

#include "acquisition/Alarms.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace scada {

namespace {
constexpr int kTableRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
} // namespace

TAlarmWindow::TAlarmWindow(AlarmList &alarms, std::function<QString()> currentUser, QWidget *parent)
    : QDockWidget(QStringLiteral("Alarms"), parent), m_alarms(alarms), m_currentUser(std::move(currentUser))
{
    setObjectName(QStringLiteral("DockAlarms"));
    auto *body = new QWidget(this);
    m_list = new QTreeWidget(body);
    m_list->setObjectName(QStringLiteral("AlarmList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Unit"), QStringLiteral("Point"),
                             QStringLiteral("Change"), QStringLiteral("Level"), QStringLiteral("Acknowledged")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ack = new QPushButton(QStringLiteral("Acknowledge"), body);
    m_ack->setObjectName(QStringLiteral("BtnAcknowledge"));
    m_ack->setToolTip(QStringLiteral("Acknowledge the selected alarms, or all shown when none is selected"));
    m_note = new QLabel(body);
    m_note->setObjectName(QStringLiteral("AlarmNote"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ack);
    buttons->addWidget(m_note, 1);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setWidget(body);
    connect(m_ack, &QPushButton::clicked, this, &TAlarmWindow::AcknowledgeClick);
    connect(&m_alarms, &AlarmList::changed, this, &TAlarmWindow::Refresh);
    Refresh();
}

QColor TAlarmWindow::LevelColour(int level)
{
    switch (level) {
    case 0:
        return QColor(0, 0, 160);
    case 1:
        return QColor(192, 96, 0);
    default:
        return QColor(Qt::red);
    }
}

void TAlarmWindow::Refresh()
{
    m_list->clear();
    for (const AlarmEntry &e : m_alarms.shown()) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, e.day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                             e.time.toString(QStringLiteral("hh:mm:ss")));
        item->setText(1, e.unit);
        item->setText(2, e.point);
        item->setText(3, e.change);
        item->setText(4, QString::number(e.level));
        item->setText(5, e.acknowledged ? e.ackUser : QString());
        item->setData(0, kTableRole, e.eventTable);
        item->setData(0, kIndexRole, e.eventIndex);
        const QColor colour = LevelColour(e.level);
        QFont font = item->font(0);
        font.setBold(!e.acknowledged);
        for (int c = 0; c < m_list->columnCount(); ++c) {
            item->setForeground(c, colour);
            item->setFont(c, font);
        }
    }
    m_ack->setEnabled(m_alarms.unacknowledged() > 0);
}

void TAlarmWindow::AcknowledgeClick()
{
    QList<QPair<QString, qint64>> events;
    for (QTreeWidgetItem *item : m_list->selectedItems())
        events.append({item->data(0, kTableRole).toString(), item->data(0, kIndexRole).toLongLong()});
    const QString user = m_currentUser ? m_currentUser() : QString();
    const bool ok = events.isEmpty() ? m_alarms.AcknowledgeAll(user) : m_alarms.Acknowledge(events, user);
    m_note->setText(ok ? QString() : m_alarms.lastError());
}

} // namespace scada
