/*
 * A modal dialog for one report-list entry: a description, a layout file path and a table name
 * that is shown but not edited. Typing in the description or file field marks the dialog changed
 * and re-runs ReportFieldProblem on the whole entry. "&OK" is enabled only when the dialog is
 * changed and no problem is reported. The table combo is filled by LoadTableNames, which keeps
 * whatever text it showed, and entry() reads the three fields back.
 */
#include "reports/ui/ReportPropertyDialog.h"

#include "platform/Prompt.h"
#include "store/Database.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace scada {

TFormReportProperty::TFormReportProperty(Database &db, const QString &programDir, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_db(db), m_programDir(programDir), m_prompt(prompt)
{
    setObjectName(QStringLiteral("FormReportProperty"));
    setWindowTitle(QStringLiteral("Property Setting ..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    m_desc = new QLineEdit;
    m_desc->setObjectName(QStringLiteral("Descedit"));
    m_file = new QLineEdit;
    m_file->setObjectName(QStringLiteral("RtmFileEdit"));
    auto *open = new QPushButton(QStringLiteral("..."));
    open->setObjectName(QStringLiteral("OpenFileBtn"));
    open->setToolTip(QStringLiteral("Open File"));
    m_table = new QComboBox;
    m_table->setObjectName(QStringLiteral("TableNameEdit"));
    m_table->setEditable(true); // shows the entry's table even when the database lacks it
    // The combo is disabled, so the table only shows what setEntry or LoadTableNames put there.
    m_table->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Description:")), 0, 0);
    grid->addWidget(m_desc, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("FileName:")), 1, 0);
    grid->addWidget(m_file, 1, 1);
    grid->addWidget(open, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("TableName:")), 2, 0);
    grid->addWidget(m_table, 2, 1, 1, 2);
    m_problem = new QLabel;
    m_problem->setObjectName(QStringLiteral("ProblemLabel"));
    m_problem->setStyleSheet(QStringLiteral("color: #b00000"));
    grid->addWidget(m_problem, 3, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 320);
    tabs->addTab(page, QStringLiteral("Property"));

    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OkBtn"));
    m_ok->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("CloseBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(open, &QPushButton::clicked, this, &TFormReportProperty::OpenFileClick);
    // any change counts, typed or filled in by the browser
    connect(m_desc, &QLineEdit::textChanged, this, &TFormReportProperty::fieldChanged);
    connect(m_file, &QLineEdit::textChanged, this, &TFormReportProperty::fieldChanged);
    // A change to the table text updates the label and OK but does not set m_changed.
    connect(m_table, &QComboBox::editTextChanged, this, [this] {
        m_problem->setText(problemText());
        m_ok->setEnabled(okEnabled());
    });
}

void TFormReportProperty::setEntry(const QString &description, const QString &path, const QString &table)
{
    m_desc->setText(description);
    m_file->setText(path);
    // An empty table stays empty. Any other name goes through ShownReportTable.
    m_table->setEditText(table.isEmpty() ? QString() : ShownReportTable(table));
}

void TFormReportProperty::clearEntry()
{
    m_desc->clear();
    m_file->clear();
    m_table->setEditText(QString());
}

ReportEntry TFormReportProperty::entry() const
{
    // The fields are read in ReportEntry's order: file, table, description.
    return ReportEntry{m_file->text(), m_table->currentText(), m_desc->text()};
}

// clear() also wipes the combo's edit text, so the shown name is saved first and restored
// afterwards. The database is opened only if it is not already open. On failure the list stays
// empty after the message.
void TFormReportProperty::LoadTableNames()
{
    const QString shown = m_table->currentText();
    m_table->clear();
    if (!m_db.isOpen() && !m_db.open()) {
        m_prompt.information(QStringLiteral("Failed to open DuvurovuDe Database!"));
    } else {
        const QStringList names = m_db.tables();
        if (names.isEmpty())
            m_prompt.information(QStringLiteral("No Table In DuvUrovuDe Database !"));
        m_table->addItems(names);
    }
    m_table->setEditText(shown);
}

void TFormReportProperty::OpenFileClick()
{
    const QString title = QStringLiteral("Open a *.rtm  report file!");
    const QString filter = QStringLiteral("Report File (*.rtm)");
    const QString dir = ReportFolder(m_programDir);
    // The test hook is used when set, otherwise a file dialog opens in the report folder. An empty
    // result (cancel) leaves the field as it was.
    const QString chosen =
        chooseFile ? chooseFile(title, dir, filter) : QFileDialog::getOpenFileName(this, title, dir, filter);
    if (!chosen.isEmpty())
        m_file->setText(QFileInfo(chosen).absoluteFilePath());
}

QString TFormReportProperty::problemText() const
{
    return ReportFieldProblem(entry());
}

bool TFormReportProperty::okEnabled() const
{
    // Both conditions must hold: some edit counted, and the current text passes
    // ReportFieldProblem.
    return m_changed && problemText().isEmpty();
}

void TFormReportProperty::fieldChanged()
{
    m_changed = true;
    m_problem->setText(problemText());
    m_ok->setEnabled(okEnabled());
}

} // namespace scada
