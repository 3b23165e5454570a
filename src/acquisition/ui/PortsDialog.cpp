/*
 * Shows the "Select Com" dialog, whose combo box is refilled with the usable ports each time the
 * dialog appears, and runs the command that stores the chosen port in the first station record.
 * SeletedCOMM1Click first checks that a station record exists. It then holds acquisition paused
 * while the dialog is open, runs the dialog through the given runner or through exec, and writes
 * only when the result is OK and the choice carries a port number above zero.
 */
#include "acquisition/ui/PortsDialog.h"

#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "platform/Prompt.h"
#include "platform/SerialBytePort.h"
#include "platform/ui/Widgets.h"
#include "store/Database.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace scada {

TFormports::TFormports(const QString &programDir, QWidget *parent)
    : QDialog(parent), m_programDir(programDir), m_ports(new QComboBox(this))
{
    setObjectName(QStringLiteral("Formports"));
    setWindowTitle(QStringLiteral("Select Com"));
    auto *label = new QLabel(QStringLiteral("COM "), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_ports->setObjectName(QStringLiteral("ComboBoxports"));
    m_ports->setMinimumWidth(120);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_ports, 1);

    auto *buttons = OkCancelButtons(this, "BitBtnOK", "BitBtnCancel");

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void TFormports::ListPorts()
{
    m_ports->clear();
    m_ports->addItems(ListUsablePorts(m_programDir));
    // An empty list leaves the index at -1, so selectedPort returns an empty string rather than
    // stale text.
    m_ports->setCurrentIndex(m_ports->count() > 0 ? 0 : -1);
}

QString TFormports::selectedPort() const
{
    return m_ports->currentIndex() >= 0 ? m_ports->currentText() : QString();
}

void TFormports::showEvent(QShowEvent *event)
{
    // The list is rebuilt before the base show, so each opening reflects the ports usable at that
    // moment.
    ListPorts();
    QDialog::showEvent(event);
}

bool SeletedCOMM1Click(QWidget *parent, StationRuntime &rt, Database &db, Prompt &prompt, const QString &programDir,
                       const PortDialogRunner &run)
{
    // The command is refused before any pause is taken, so acquisition is never touched when the
    // database is closed or MainTable has no rows.
    if (!db.isOpen() || db.recordCount(QStringLiteral("MainTable")) < 1) {
        prompt.warning(QStringLiteral("No station is defined: create the station first."));
        return false;
    }
    AcquisitionPause pause(rt);
    {
        // The inner scope destroys the dialog before acquisition resumes.
        TFormports dialog(programDir, parent);
        const int result = run ? run(dialog) : dialog.exec();
        const QString chosen = dialog.selectedPort();
        const int n = ComPortNumber(chosen);
        // Cancel, or a choice whose number is zero or below, writes nothing, yet still resumes and
        // returns true.
        if (result == QDialog::Accepted && n > 0) {
            try {
                // Only the row with the smallest rowid is changed. CommNo is stored zero-based, so
                // when the number is 3, CommNo becomes 2 and QuDong becomes "COM3".
                db.update(
                    QStringLiteral("MainTable"),
                    {{QStringLiteral("CommNo"), n - 1}, {QStringLiteral("QuDong"), QStringLiteral("COM%1").arg(n)}},
                    QStringLiteral("rowid = (SELECT min(rowid) FROM MainTable)"));
            } catch (const ScadaError &e) {
                // A failed write is shown to the operator, and the flow still resumes acquisition
                // and returns true.
                prompt.error(e.message());
            }
        }
    }
    pause.resume();
    return true;
}

} // namespace scada
