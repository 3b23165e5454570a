#pragma once
// The report designer: one window editing one band layout. The page and its
// bands are drawn to scale; a palette inserts elements, the mouse selects,
// moves and resizes them, a property panel edits the selected element (or
// band, or the page), Delete removes and Undo steps back. The data settings
// (table, fields, sort, filter, group) are edited in their own dialog unless
// the caller forbids it; Save writes the layout back to its file when the
// caller allows it, Save As to a chosen file. The window is never modal:
// the event loop, and with it the polling, goes on while it is open.

#include "reports/ReportDesignSession.h"
#include "reports/ui/ReportDataDialog.h"

#include <QDialog>
#include <QMainWindow>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace scada {

class Clock;
class Database;
class TimerService;
class Prompt;
class ReportDesignCanvas;
class ReportGeneration;

// The file choices the designer asks for. Each answers through done (an
// empty path: cancelled), so the production dialogs open without a nested
// event loop; tests answer at once.
struct ReportDesignerChoosers {
    using Done = std::function<void(const QString &path)>;
    // Where to save the layout (Save As); dir is the plant's Report folder.
    std::function<void(QWidget *parent, const QString &dir, Done done)> saveLayoutFile;
    // A picture for an image element.
    std::function<void(QWidget *parent, const QString &dir, Done done)> imageFile;
};
// The desktop's file dialogs, opened window-modal with open().
ReportDesignerChoosers DialogReportDesignerChoosers();

class ReportDesigner : public QMainWindow {
    Q_OBJECT
public:
    // timers run the preview generation in slices; clock dates its pages.
    ReportDesigner(Database &db, Prompt &prompt, TimerService &timers, const Clock &clock, const QString &programDir,
                   ReportDesignerChoosers choosers, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // An empty report (a header, a detail and a footer band, no data).
    void newReport();
    // The layout to edit and the file it came from (empty: not saved yet).
    void setReport(const ReportLayout &layout, const QString &file);
    // Opens a layout file; a missing or unreadable file is reported
    // through the prompt and leaves the designer as it was (false).
    bool openFile(const QString &path);
    void setAllowSave(bool allow);
    void setAllowDataSettings(bool allow);
    bool allowSave() const { return m_allowSave; }
    bool allowDataSettings() const { return m_session.allowDataSettings; }

    const ReportLayout &layout() const { return m_session.layout(); }
    QString fileName() const { return m_session.fileName(); }
    bool isModified() const { return m_session.isModified(); }
    // The layout, selection, rules and undo/redo without the window.
    ReportDesignSession &session() { return m_session; }

    // The selection: a band, and an element of it (-1: the band itself);
    // band -1: the page.
    int selectedBand() const { return m_session.selectedBand(); }
    int selectedElement() const { return m_session.selectedElement(); }
    void select(int band, int element);
    // The palette entry the next click on a band inserts (-1: selecting).
    void setTool(int paletteIndex);
    int tool() const { return m_tool; }

    // Editing; each change can be undone.
    void insertElement(int band, const ReportElement &e);
    void changeElement(int band, int element, const ReportElement &e, const QString &mergeTag = {});
    void changeBandHeight(int band, double height, const QString &mergeTag = {});
    // Adds or removes the band of a kind (bands keep their print order).
    void setBandPresent(ReportBand::Kind kind, bool present);
    void setDataSettings(const ReportDataSettings &s);
    // Deletes the selected element (not a band).
    void deleteSelected();
    void undo();
    void redo();
    bool canUndo() const { return m_session.canUndo(); }
    // Moves an element to another band, keeping its place on the page.
    void moveElementToBand(int band, int element, int toBand, const QRectF &rect);

    // Save writes to the layout's file (Save As when there is none yet);
    // false when not written. Save As asks the chooser for the file.
    bool save();
    void saveAs();
    // Opens the data settings dialog (non-modal).
    void editDataSettings();
    // Generates the layout over its data (in slices, the event loop going
    // on) and shows the pages; a data setting the database refuses is
    // reported through the prompt.
    void preview();
    // Shows generated pages (production: a print preview window that is
    // not modal); tests replace it.
    std::function<void(const ReportLayout &, const QList<ReportPage> &)> showPages;

    // The fields an element can take: the data settings' fields, or all
    // of the table's when none are chosen.
    QStringList availableFields() const;

    ReportDesignCanvas *canvas() const { return m_canvas; }
    ReportDataDialog *dataDialog() const { return m_dataDialog; }

    // Starts an undo step before a mouse edit (the canvas calls it once per drag).
    void beginEdit();
    // Applies an edit made in place by the canvas.
    ReportLayout &editableLayout() { return m_session.editableLayout(); }
    void edited();

signals:
    // After every change of the layout (the caller may use it at once).
    void layoutEdited();
    void saved(const QString &file);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildActions();
    void buildPropertyPanel();
    void refreshProperties();
    void applyProperty(const QString &tag);
    void writeTo(const QString &file);
    void updateActions();

    Database &m_db;
    Prompt &m_prompt;
    TimerService &m_timers;
    const Clock &m_clock;
    QString m_programDir;
    ReportDesignerChoosers m_choosers;
    ReportDesignSession m_session;
    bool m_allowSave = true;
    int m_tool = -1;
    bool m_refreshing = false;

    ReportDesignCanvas *m_canvas;
    ReportDataDialog *m_dataDialog = nullptr;
    ReportGeneration *m_generation = nullptr;
    ReportLayout m_previewLayout;
    QAction *m_actSave, *m_actSaveAs, *m_actUndo, *m_actRedo, *m_actDelete, *m_actData, *m_actPreview;
    QList<QAction *> m_paletteActions;
    QList<QAction *> m_bandActions;

    QFormLayout *m_form;
    QLabel *m_propKind;
    QDoubleSpinBox *m_propLeft, *m_propTop, *m_propWidth, *m_propHeight;
    QPlainTextEdit *m_propText;
    QComboBox *m_propField, *m_propSystemVar, *m_propCalc, *m_propShape, *m_propAlign;
    QSpinBox *m_propDecimals;
    QLineEdit *m_propFont, *m_propColour, *m_propFill;
    QDoubleSpinBox *m_propFontSize;
    QCheckBox *m_propBold, *m_propItalic;
    QPushButton *m_propImage;
    QDoubleSpinBox *m_propBandHeight, *m_propPageWidth, *m_propPageHeight, *m_propMargin;
};

// Opens a designer window (not modal; it deletes itself when closed) on
// the layout at layoutPath (empty: a new empty report; a relative path is
// relative to the program directory), captioned caption.
// A missing or unreadable layout is reported through prompt and no window
// opens.
void OpenReportDesigner(QWidget *parent, Database &db, Prompt &prompt, TimerService &timers, const Clock &clock,
                        const QString &programDir, const ReportDesignerChoosers &choosers, const QString &layoutPath,
                        const QString &caption, bool allowSave, bool allowDataSettings);
// The same, returning the window (nullptr when the layout did not load).
ReportDesigner *ShowReportDesigner(QWidget *parent, Database &db, Prompt &prompt, TimerService &timers,
                                   const Clock &clock, const QString &programDir,
                                   const ReportDesignerChoosers &choosers, const QString &layoutPath,
                                   const QString &caption, bool allowSave, bool allowDataSettings);

} // namespace scada
