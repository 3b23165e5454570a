/*
 * Keeps a newest-first list of plant folders in the given settings under one key, and offers a
 * dialog that picks one of them or another folder. list() filters the stored entries on read, and
 * remember() moves a cleaned path to the front and trims the list to kMax. The dialog shows the
 * list it is given and enables Open only while a row is current. It sets chosen() just before
 * accepting, either from the current row or from chooseFolder.
 */
#include "app/PlantChooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace scada {

namespace {
const QString kKey = QStringLiteral("RecentPlants");
}

QStringList RecentPlants::list() const
{
    QStringList out;
    // Missing folders and repeats are dropped only from the result, not from the stored list; a
    // repeat keeps its first, newest position.
    for (const QString &dir : m_settings.value(kKey).toStringList())
        if (!dir.isEmpty() && QFileInfo(dir).isDir() && !out.contains(dir))
            out << dir;
    return out;
}

void RecentPlants::remember(const QString &dir)
{
    QStringList all = m_settings.value(kKey).toStringList();
    // Cleaning before removeAll makes "a/b/" and "a/b" one entry, so remembering a known folder
    // moves it to the front instead of adding it twice.
    const QString clean = QDir::cleanPath(dir);
    all.removeAll(clean);
    all.prepend(clean);
    // With kMax at 10, remembering an eleventh folder drops the oldest one.
    while (all.size() > kMax)
        all.removeLast();
    m_settings.setValue(kKey, all);
    m_settings.sync();
}

PlantChooser::PlantChooser(const QStringList &recent, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PlantChooser"));
    setWindowTitle(QStringLiteral("Choose a plant"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(recent.isEmpty() ? QStringLiteral("No plant was run on this account yet. Choose the "
                                                               "folder of a plant (it holds Table/ and the pictures).")
                                              : QStringLiteral("Recent plants:"),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("RecentPlantList"));
    m_list->addItems(recent);
    m_list->setMinimumWidth(420);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("OpenPlant"));
    auto *other = buttons->addButton(QStringLiteral("Other plant..."), QDialogButtonBox::ActionRole);
    other->setObjectName(QStringLiteral("OtherPlant"));
    auto *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelPlant"));
    layout->addWidget(buttons);
    // Preselecting the newest row lets Open take it at once; with no recent plants, Open starts
    // disabled and only "Other plant..." or Cancel act.
    if (!recent.isEmpty())
        m_list->setCurrentRow(0);
    m_open->setEnabled(!recent.isEmpty());

    // This is the default; it is read only when the button is clicked, so a test can replace it
    // after construction.
    chooseFolder = [](QWidget *p) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("Plant folder"), QDir::homePath());
    };
    // A row of -1 means no current row, which disables Open.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_open->setEnabled(row >= 0); });
    connect(m_list, &QListWidget::itemActivated, this, [this] { acceptRow(); });
    connect(m_open, &QPushButton::clicked, this, [this] { acceptRow(); });
    connect(other, &QPushButton::clicked, this, [this] {
        const QString dir = chooseFolder(this);
        // An empty result, as from a cancelled folder dialog, leaves this dialog open with nothing
        // chosen.
        if (dir.isEmpty())
            return;
        m_chosen = QDir::cleanPath(dir);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PlantChooser::acceptRow()
{
    // Without a current item nothing is accepted and chosen() stays empty.
    if (QListWidgetItem *item = m_list->currentItem()) {
        m_chosen = item->text();
        accept();
    }
}

} // namespace scada
