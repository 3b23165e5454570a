#pragma once
// "Property Setting ...": edits one entry of the operator's report list (a
// description, the layout file and, shown only, the table it reports on).
// "&OK" is disabled until the description or the file name changes, and
// while a field holds text the line format cannot carry ("@", "##", a line
// break); a label says why.

#include "reports/ReportList.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace scada {

class Database;
class Prompt;

class TFormReportProperty : public QDialog {
    Q_OBJECT
public:
    TFormReportProperty(Database &db, const QString &programDir, Prompt &prompt, QWidget *parent = nullptr);

    // Fills the three fields (the table as shown, ".db" appended when missing).
    void setEntry(const QString &description, const QString &path, const QString &table);
    void clearEntry();
    // The entry as the fields hold it.
    ReportEntry entry() const;

    // Lists the database's tables in TableNameEdit (done before each showing).
    void LoadTableNames();
    // "...": asks for a layout file and puts its full path into RtmFileEdit.
    void OpenFileClick();
    // The file chooser (production: a file dialog); tests replace it. Gets
    // the title, the folder and the filter; returns the chosen path or "".
    std::function<QString(const QString &title, const QString &dir, const QString &filter)> chooseFile;

    bool okEnabled() const;
    QString problemText() const;

private:
    void fieldChanged();

    Database &m_db;
    QString m_programDir;
    Prompt &m_prompt;
    QLineEdit *m_desc;
    QLineEdit *m_file;
    QComboBox *m_table;
    QLabel *m_problem;
    QPushButton *m_ok;
    bool m_changed = false;
};

} // namespace scada
