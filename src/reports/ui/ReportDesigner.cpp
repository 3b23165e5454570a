/*
 * Hosts the report designer window around a ReportDesignCanvas and an editing session (m_session)
 * that holds the layout, selection, undo history and modified flag. Each edit goes through a
 * session call that reports whether anything changed; only then does edited() redraw the canvas,
 * refresh the property panel and actions and emit layoutEdited(). File choices go through the
 * injected ReportDesignerChoosers, which answer by callback, and preview loads the layout's data
 * and runs a sliced ReportGeneration whose finished pages go to showPages. ShowReportDesigner()
 * loads the layout before building the window, so a failed load opens nothing.
 */
#include "reports/ui/ReportDesigner.h"

#include "common/Errors.h"
#include "platform/Prompt.h"
#include "reports/ReportGeneration.h"
#include "reports/ReportList.h"
#include "reports/ui/ReportDesignerCanvas.h"
#include "store/Database.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace scada {

namespace {

// Object names of the band menu actions, indexed by the band kind's integer value, so their order
// must follow the kind values.
const char *const kBandObjectNames[] = {"bandTitle",       "bandHeader",      "bandDetail", "bandFooter",
                                        "bandGroupHeader", "bandGroupFooter", "bandSummary"};

} // namespace

// Production file choosers: each call opens a non-modal dialog and returns at once. done runs only
// when a file is selected, never on cancel, and the dialog deletes itself on close. The save
// chooser allows a new file and adds the rtm suffix when none is typed.
ReportDesignerChoosers DialogReportDesignerChoosers()
{
    auto open = [](QWidget *parent, const QString &dir, ReportDesignerChoosers::Done done, bool save) {
        auto *dialog = new QFileDialog(
            parent, save ? QStringLiteral("Save the report layout as") : QStringLiteral("Open a picture"), dir,
            save ? QStringLiteral("Report File (*.rtm)") : QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (save)
            dialog->setDefaultSuffix(QStringLiteral("rtm"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done](const QString &f) { done(f); });
        dialog->open();
    };
    ReportDesignerChoosers c;
    c.saveLayoutFile = [open](QWidget *parent, const QString &dir, ReportDesignerChoosers::Done done) {
        open(parent, dir, std::move(done), true);
    };
    c.imageFile = [open](QWidget *parent, const QString &dir, ReportDesignerChoosers::Done done) {
        open(parent, dir, std::move(done), false);
    };
    return c;
}

// --- the designer ------------------------------------------------------------

ReportDesigner::ReportDesigner(Database &db, Prompt &prompt, TimerService &timers, const Clock &clock,
                               const QString &programDir, ReportDesignerChoosers choosers, QWidget *parent)
    : QMainWindow(parent), m_db(db), m_prompt(prompt), m_timers(timers), m_clock(clock), m_programDir(programDir),
      m_choosers(std::move(choosers))
{
    setObjectName(QStringLiteral("ppDesigner1"));
    m_canvas = new ReportDesignCanvas(this);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("DesignScroll"));
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Dark);
    auto *split = new QSplitter(this);
    split->addWidget(scroll);
    buildPropertyPanel();
    auto *panelScroll = new QScrollArea(this);
    panelScroll->setWidgetResizable(true);
    // The panel is looked up by its object name, so this runs after buildPropertyPanel().
    panelScroll->setWidget(findChild<QWidget *>(QStringLiteral("PropertyPanel")));
    split->addWidget(panelScroll);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    panelScroll->setMaximumWidth(340);
    setCentralWidget(split);
    // Actions are built before newReport(), since setReport() calls updateActions(), which uses
    // them.
    buildActions();
    newReport();
    resize(1100, 800); // where no window manager maximizes it
    // Default page display: a preview window per generation with its own printer, sized from the
    // layout's page size in millimetres. The printer is deleted with the dialog, and layout and
    // pages are captured by value, so later edits or generations do not change what this window
    // paints.
    showPages = [this](const ReportLayout &layout, const QList<ReportPage> &pages) {
        auto *printer = new QPrinter(QPrinter::HighResolution);
        printer->setPageSize(QPageSize(layout.pageSize, QPageSize::Millimeter));
        auto *dialog = new QPrintPreviewDialog(printer, this);
        dialog->setObjectName(QStringLiteral("DesignPreview"));
        dialog->setWindowTitle(windowTitle());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QObject::destroyed, dialog, [printer] { delete printer; });
        connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                [layout, pages](QPrinter *p) { RenderReport(layout, pages, *p); });
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
    };
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::buildActions()
{
    auto act = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_actSave = act("actSave", QStringLiteral("&Save"));
    m_actSave->setShortcut(QKeySequence::Save);
    m_actSaveAs = act("actSaveAs", QStringLiteral("Save &As..."));
    auto *actClose = act("actClose", QStringLiteral("&Close"));
    m_actUndo = act("actUndo", QStringLiteral("&Undo"));
    m_actUndo->setShortcut(QKeySequence::Undo);
    m_actRedo = act("actRedo", QStringLiteral("&Redo"));
    m_actRedo->setShortcut(QKeySequence::Redo);
    m_actDelete = act("actDelete", QStringLiteral("&Delete"));
    m_actDelete->setShortcut(QKeySequence::Delete);
    m_actData = act("DataSettings", QStringLiteral("&Data..."));
    m_actPreview = act("actPreview", QStringLiteral("&Preview"));
    connect(m_actSave, &QAction::triggered, this, [this] { save(); });
    connect(m_actSaveAs, &QAction::triggered, this, [this] { saveAs(); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(m_actUndo, &QAction::triggered, this, [this] { undo(); });
    connect(m_actRedo, &QAction::triggered, this, [this] { redo(); });
    connect(m_actDelete, &QAction::triggered, this, [this] { deleteSelected(); });
    connect(m_actData, &QAction::triggered, this, [this] { editDataSettings(); });
    connect(m_actPreview, &QAction::triggered, this, [this] { preview(); });
    for (QAction *a : {m_actSave, m_actSaveAs, actClose, m_actUndo, m_actRedo, m_actDelete, m_actData, m_actPreview})
        addAction(a); // shortcuts work wherever the focus is in the window

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_actSave);
    file->addAction(m_actSaveAs);
    file->addSeparator();
    file->addAction(actClose);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(m_actUndo);
    edit->addAction(m_actRedo);
    edit->addAction(m_actDelete);
    QMenu *report = menuBar()->addMenu(QStringLiteral("&Report"));
    report->addAction(m_actData);
    report->addAction(m_actPreview);
    report->addSeparator();
    // One checkable action per band kind, in print order; its data holds the kind, which
    // updateActions() reads to mirror whether the layout has that band, and toggling it adds or
    // removes the band.
    for (ReportBand::Kind kind : ReportBandsInPrintOrder()) {
        QAction *a = act(kBandObjectNames[kind], ReportBandCaption(kind));
        a->setCheckable(true);
        a->setData(int(kind));
        connect(a, &QAction::triggered, this, [this, kind](bool on) { setBandPresent(kind, on); });
        report->addAction(a);
        m_bandActions << a;
    }

    QToolBar *bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("StandardBar"));
    bar->addAction(m_actSave);
    bar->addAction(m_actSaveAs);
    bar->addSeparator();
    bar->addAction(m_actUndo);
    bar->addAction(m_actRedo);
    bar->addAction(m_actDelete);
    bar->addSeparator();
    bar->addAction(m_actData);
    bar->addAction(m_actPreview);

    addToolBarBreak();
    QToolBar *palette = addToolBar(QStringLiteral("Components"));
    palette->setObjectName(QStringLiteral("Palette"));
    auto *group = new QActionGroup(this);
    // ExclusiveOptional lets at most one component be armed and lets a second click unarm it,
    // which calls setTool(-1).
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const QList<ReportPaletteEntry> &entries = ReportPalette();
    for (int i = 0; i < entries.size(); ++i) {
        QAction *a = act(entries[i].objectName, QString::fromLatin1(entries[i].caption));
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("Click on a band to place a ") + QString::fromLatin1(entries[i].caption));
        group->addAction(a);
        palette->addAction(a);
        connect(a, &QAction::triggered, this, [this, i](bool on) { setTool(on ? i : -1); });
        m_paletteActions << a;
    }
}

QStringList ReportDesigner::availableFields() const
{
    return m_session.availableFields(m_db);
}

void ReportDesigner::newReport()
{
    setReport(EmptyReportLayout(), QString());
}

void ReportDesigner::setReport(const ReportLayout &layout, const QString &file)
{
    m_session.setReport(layout, file);
    setTool(-1);
    m_canvas->layoutChanged();
    refreshProperties();
    updateActions();
}

// On a load error the operator is told and the current report stays as it was.
bool ReportDesigner::openFile(const QString &path)
{
    try {
        setReport(LoadLayoutForDesign(path), path);
        return true;
    } catch (const ScadaError &e) {
        m_prompt.error(e.message());
        return false;
    }
}

void ReportDesigner::setAllowSave(bool allow)
{
    m_allowSave = allow;
    updateActions();
}

void ReportDesigner::setAllowDataSettings(bool allow)
{
    m_session.allowDataSettings = allow;
    // Withdrawing the right rejects an open data dialog, so its accepted handler cannot apply
    // settings afterwards.
    if (!allow && m_dataDialog)
        m_dataDialog->reject();
    updateActions();
}

void ReportDesigner::updateActions()
{
    // Save is not offered at all where the layout may not be written back.
    m_actSave->setVisible(m_allowSave);
    m_actSave->setEnabled(m_allowSave);
    m_actData->setEnabled(m_session.allowDataSettings);
    m_actUndo->setEnabled(canUndo());
    m_actRedo->setEnabled(m_session.canRedo());
    m_actDelete->setEnabled(m_session.hasSelectedElement());
    // Each band action is checked exactly when the layout has a band of its kind.
    for (QAction *a : m_bandActions) {
        const QSignalBlocker block(a);
        a->setChecked(m_session.layout().band(ReportBand::Kind(a->data().toInt())) != nullptr);
    }
}

void ReportDesigner::select(int band, int element)
{
    m_session.select(band, element);
    refreshProperties();
    updateActions();
    m_canvas->update();
}

void ReportDesigner::setTool(int paletteIndex)
{
    // An index outside the palette means no tool. Every palette button is set to match, so the
    // tool bar follows m_tool when it is changed from code, and the canvas shows a cross cursor
    // while a component is armed.
    m_tool = paletteIndex >= 0 && paletteIndex < ReportPalette().size() ? paletteIndex : -1;
    for (int i = 0; i < m_paletteActions.size(); ++i) {
        const QSignalBlocker block(m_paletteActions[i]);
        m_paletteActions[i]->setChecked(i == m_tool);
    }
    m_canvas->setCursor(m_tool >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

void ReportDesigner::beginEdit()
{
    m_session.beginEdit();
}

// Common tail of every accepted edit: the session records it, then canvas, property panel and
// actions are brought up to date and layoutEdited() is emitted. Each mutator below calls it only
// when the session reports a change, so a refused or no-op edit triggers none of this.
void ReportDesigner::edited()
{
    m_session.edited();
    m_canvas->layoutChanged();
    refreshProperties();
    updateActions();
    emit layoutEdited();
}

void ReportDesigner::insertElement(int band, const ReportElement &e)
{
    // A placement the session refuses changes nothing and keeps the tool armed; a successful one
    // disarms it, so each placement needs a new palette click.
    if (!m_session.insertElement(band, e))
        return;
    setTool(-1);
    edited();
}

void ReportDesigner::changeElement(int band, int element, const ReportElement &e, const QString &mergeTag)
{
    if (m_session.changeElement(band, element, e, mergeTag))
        edited();
}

void ReportDesigner::changeBandHeight(int band, double height, const QString &mergeTag)
{
    if (m_session.changeBandHeight(band, height, mergeTag))
        edited();
}

void ReportDesigner::setBandPresent(ReportBand::Kind kind, bool present)
{
    if (m_session.setBandPresent(kind, present))
        edited();
}

void ReportDesigner::setDataSettings(const ReportDataSettings &s)
{
    if (m_session.setDataSettings(s))
        edited();
}

void ReportDesigner::deleteSelected()
{
    if (m_session.deleteSelected())
        edited();
}

void ReportDesigner::moveElementToBand(int band, int element, int toBand, const QRectF &rect)
{
    if (m_session.moveElementToBand(band, element, toBand, rect))
        edited();
}

void ReportDesigner::undo()
{
    // With nothing to undo this returns quietly; otherwise the selection the session restored is
    // shown before the common refresh.
    if (!m_session.undo())
        return;
    select(m_session.selectedBand(), m_session.selectedElement());
    edited();
}

void ReportDesigner::redo()
{
    if (!m_session.redo())
        return;
    select(m_session.selectedBand(), m_session.selectedElement());
    edited();
}

// SaveReportLayout may throw ScadaError, which callers catch; the modified flag is cleared and
// saved() emitted only after the write succeeds.
void ReportDesigner::writeTo(const QString &file)
{
    SaveReportLayout(m_session.layout(), file);
    m_session.setModified(false);
    emit saved(file);
}

bool ReportDesigner::save()
{
    if (!m_allowSave)
        return false;
    // A report without a file name goes to Save As, which finishes later through its callback, so
    // false is returned: closeEvent() then keeps the window open while the operator picks a file.
    if (m_session.fileName().isEmpty()) {
        saveAs();
        return false;
    }
    try {
        writeTo(m_session.fileName());
        return true;
    } catch (const ScadaError &e) {
        m_prompt.error(e.message());
        return false;
    }
}

void ReportDesigner::saveAs()
{
    if (!m_choosers.saveLayoutFile)
        return;
    // A new report starts in the program's Report folder, a loaded one in its own file's folder.
    const QString dir = m_session.fileName().isEmpty() ? QDir(m_programDir).filePath(QStringLiteral("Report"))
                                                       : QFileInfo(m_session.fileName()).absolutePath();
    // The chooser answers after this returns, possibly after the window is gone, so the callback
    // checks the guarded pointer first.
    QPointer<ReportDesigner> self(this);
    m_choosers.saveLayoutFile(this, dir, [self](const QString &chosen) {
        if (!self || chosen.isEmpty())
            return;
        // A name without a suffix gets .rtm: daily becomes daily.rtm, while daily.txt is kept.
        QString path = chosen;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".rtm");
        try {
            self->writeTo(path);
            // The session adopts the new name only after the write succeeded.
            self->m_session.setFileName(path);
        } catch (const ScadaError &e) {
            self->m_prompt.error(e.message());
        }
    });
}

void ReportDesigner::editDataSettings()
{
    if (!m_session.allowDataSettings)
        return;
    // The dialog is built once and reused; each call reloads it from the current layout, and
    // acceptance applies its settings as one edit. open() returns at once.
    if (!m_dataDialog) {
        m_dataDialog = new ReportDataDialog(m_db, this);
        connect(m_dataDialog, &QDialog::accepted, this, [this] { setDataSettings(m_dataDialog->settings()); });
    }
    m_dataDialog->setSettings(m_session.layout().data);
    m_dataDialog->open();
}

void ReportDesigner::preview()
{
    // The data is read before anything starts; a read failure is shown and no generation runs.
    ReportData data;
    try {
        data = LoadReportData(m_db, m_session.layout().data);
    } catch (const ScadaError &e) {
        m_prompt.error(e.message());
        return;
    }
    // The generation is created on first use and kept; while it is busy the Preview action is
    // disabled, and a cancelled run shows nothing.
    if (!m_generation) {
        m_generation = new ReportGeneration(m_timers, this);
        connect(m_generation, &ReportGeneration::finished, this, [this](bool cancelled) {
            if (!cancelled && showPages)
                showPages(m_previewLayout, m_generation->pages());
        });
        connect(m_generation, &ReportGeneration::busyChanged, m_actPreview, &QAction::setDisabled);
    }
    // A copy of the layout as generated, so the pages are shown with the layout that made them
    // even if it is edited meanwhile. The clock dates the pages.
    m_previewLayout = m_session.layout();
    m_generation->start(m_session.layout(), data, m_clock.now());
}

void ReportDesigner::closeEvent(QCloseEvent *e)
{
    // Only a modified layout that may be saved is asked about. Yes closes only if save() returns
    // true, Cancel keeps the window, and No closes discarding the changes.
    if (m_session.isModified() && m_allowSave) {
        switch (m_prompt.yesNoCancel(QStringLiteral("Save changes to the report?"))) {
        case PromptAnswer::Yes:
            if (!save()) {
                e->ignore();
                return;
            }
            break;
        case PromptAnswer::Cancel:
            e->ignore();
            return;
        default:
            break;
        }
    }
    QMainWindow::closeEvent(e);
}

ReportDesigner *ShowReportDesigner(QWidget *parent, Database &db, Prompt &prompt, TimerService &timers,
                                   const Clock &clock, const QString &programDir,
                                   const ReportDesignerChoosers &choosers, const QString &layoutPath,
                                   const QString &caption, bool allowSave, bool allowDataSettings)
{
    // An empty path opens a new, empty report. The layout is loaded before the window is made, so
    // a load failure shows the error, returns null and opens nothing.
    const QString path = ResolveReportPath(programDir, layoutPath);
    ReportLayout layout;
    if (!path.isEmpty()) {
        try {
            layout = LoadLayoutForDesign(path);
        } catch (const ScadaError &e) {
            prompt.error(e.message());
            return nullptr;
        }
    }
    auto *d = new ReportDesigner(db, prompt, timers, clock, programDir, choosers, parent);
    // The designer frees itself when closed; a caller keeping the returned pointer must not use it
    // after that.
    d->setAttribute(Qt::WA_DeleteOnClose);
    if (!path.isEmpty())
        d->setReport(layout, path);
    d->setAllowSave(allowSave);
    d->setAllowDataSettings(allowDataSettings);
    d->setWindowTitle(caption);
    d->showMaximized();
    return d;
}

// Same as ShowReportDesigner() with the window pointer discarded.
void OpenReportDesigner(QWidget *parent, Database &db, Prompt &prompt, TimerService &timers, const Clock &clock,
                        const QString &programDir, const ReportDesignerChoosers &choosers, const QString &layoutPath,
                        const QString &caption, bool allowSave, bool allowDataSettings)
{
    ShowReportDesigner(parent, db, prompt, timers, clock, programDir, choosers, layoutPath, caption, allowSave,
                       allowDataSettings);
}

} // namespace scada
