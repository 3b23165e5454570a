#pragma once
// "Report Browse": the fifteen example layouts and the operator's own
// layouts registered in Report/Report.ini, previewed in an embedded viewer
// with its tool bar, printed, handed to the report designer, and the
// operator's list edited through "Property Setting ...".
//
// Generation runs in slices (ReportGeneration), so the station keeps
// polling while a long report is made and "C&lear" stops it. The viewer
// shows the finished pages. Every change of the list is written back to
// Report.ini at once; the program never creates that file.

#include "reports/ReportEngine.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace scada {

class Database;
class Clock;
class Prompt;
class TimerService;
class ReportGeneration;
class TFormReportProperty;

// Opens the report designer on a layout file, modally. caption is the
// designer's caption; allowSave lets it save back to the file, and
// allowDataSettings lets it change the layout's data settings.
using ReportDesignHook = std::function<void(QWidget *parent, const QString &layoutPath, const QString &caption,
                                            bool allowSave, bool allowDataSettings)>;

class TFormReportBrowse : public QDialog {
    Q_OBJECT
public:
    // timers run the generation in slices; clock dates the printed pages.
    TFormReportBrowse(Database &db, const QString &programDir, Prompt &prompt, TimerService &timers, const Clock &clock,
                      QWidget *parent = nullptr);
    ~TFormReportBrowse() override;

    // Without a designer, "&Design" stays disabled and a double click only
    // loads the layout.
    void setDesignHandler(ReportDesignHook hook);
    // Failures while reading a layout's data (default: an error message).
    std::function<void(const QString &text)> onError;
    // Runs the property dialog (production: exec()); tests replace it.
    std::function<int(TFormReportProperty &)> runPropertyDialog;

    // Reads Report.ini into the lists (done when first shown).
    void FormShow();
    void ExamplesListClick(int row);
    void ExamplesListDblClick(int row);
    void DesignListClick(int row);
    void DesignListDblClick(int row);
    // Adds an entry (add) or edits the chosen one through the property dialog.
    void EditReportEntry(bool add);
    // Removes the chosen entry from the list (the layout file stays).
    void DeleteReportEntry();
    // Writes TempList back to Report.ini.
    void SaveReportList();
    void btnGoClick();
    void btnDesignClick();

    // Tool bar.
    void WholePage();
    void PageWidth();
    void Zoom100();
    void PercentageEntered();
    void PageNoEntered();
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void Cancel();
    void PrintReport();

    TFormReportProperty *propertyForm() const { return m_property; }
    ReportGeneration *generation() const { return m_generation; }
    // The chosen registered entry (-1: none).
    int chosenEntry() const { return m_pos; }
    const ReportLayout &layout() const { return m_layout; }
    const QList<ReportPage> &shownPages() const { return m_pages; }
    int currentPage() const;
    int zoomPercent() const;
    QString designCaption() const;

protected:
    void showEvent(QShowEvent *e) override;
    // Enter in the percentage and page fields (whatever their mask holds).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resetViewer();
    void setLoaded(bool loaded);
    // Chooses an example or a registered layout and loads it; false when
    // there is none at row or it did not load.
    bool chooseExample(int row);
    bool loadRegistered(int row);
    // Loads a layout file; false (with the operator told why) when it is
    // missing or unreadable.
    bool loadLayout(const QString &path, bool registered);
    void generate();
    void design();
    void busyChanged(bool busy);
    void generationFinished(bool cancelled);
    void viewerChanged();
    void writeZoomPercent();
    void setZoomButton(QToolButton *down);
    void chooseRegistered(int row);
    void updateMenu();

    Database &m_db;
    QString m_programDir;
    Prompt &m_prompt;
    TimerService &m_timers;
    const Clock &m_clock;
    ReportDesignHook m_design;
    bool m_shown = false;
    bool m_discarding = false;  // a cancel from resetViewer(): its pages are not shown
    bool m_listReadable = true; // false: Report.ini could not be read; it is not overwritten

    // the remembered entry and the loaded layout
    int m_pos = -1;
    QString m_desc, m_rtmPath, m_table, m_examplePath;
    QString m_layoutPath;
    bool m_registered = false; // the loaded layout is a registered one (saved by the designer)
    bool m_loaded = false;
    ReportLayout m_layout;
    QList<ReportPage> m_pages;

    TFormReportProperty *m_property;
    ReportGeneration *m_generation;
    QPrinter *m_printer;

    QTabWidget *m_tabs;
    QListWidget *m_examples, *m_designList, *m_tempList;
    QMenu *m_menu;
    QAction *m_add, *m_delete, *m_propertyAction;
    QTextEdit *m_descBox;
    QToolBar *m_toolBar;
    QToolButton *m_whole, *m_width, *m_zoom100;
    QLineEdit *m_percent, *m_pageNo;
    QPushButton *m_clear;
    QPrintPreviewWidget *m_viewer;
    QLabel *m_status;
    QPushButton *m_btnGo, *m_btnDesign;
};

// Opens a new browser owned by parent, maximized and modal; it is freed
// when it closes. Returns at once (the main event loop runs the window).
TFormReportBrowse *ReportBrowseCmdExecute(QWidget *parent, Database &db, const QString &programDir, Prompt &prompt,
                                          TimerService &timers, const Clock &clock,
                                          const ReportDesignHook &design = {});

} // namespace scada
