#pragma once
// The plants this user ran lately (the user's own settings, newest first,
// at most ten) and the window that chooses one when the station is started
// without a plant, as from the desktop menu.

#include <QDialog>
#include <QSettings>
#include <QStringList>

#include <functional>

class QListWidget;
class QPushButton;

namespace scada {

class RecentPlants {
public:
    // settings: where the list is kept (the user's settings in production,
    // a file in tests).
    explicit RecentPlants(QSettings &settings) : m_settings(settings) {}
    // The remembered folders that still exist, newest first.
    QStringList list() const;
    // Puts dir first; the oldest beyond ten are forgotten.
    void remember(const QString &dir);

    static constexpr int kMax = 10;

private:
    QSettings &m_settings;
};

class PlantChooser : public QDialog {
    Q_OBJECT
public:
    explicit PlantChooser(const QStringList &recent, QWidget *parent = nullptr);
    // The chosen folder after Accepted.
    QString chosen() const { return m_chosen; }
    // Asks for a folder ("Other plant..."); replaceable in tests.
    std::function<QString(QWidget *)> chooseFolder;

private:
    void acceptRow();
    QListWidget *m_list = nullptr;
    QPushButton *m_open = nullptr;
    QString m_chosen;
};

} // namespace scada
