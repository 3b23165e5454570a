/*
 * Runs a dialog that lists the example layouts and the registered ones, loads the chosen layout,
 * fills it with database data and shows the generated pages in a print preview with zoom, page
 * navigation and printing. A click loads and generates; a double click loads and calls the design
 * hook. Registered entries are held twice, row for row: descriptions in the visible list, full
 * lines in the hidden m_tempList. Every add, edit or delete changes both lists and rewrites the
 * file. When ReportGeneration finishes, its pages are copied into m_pages, which the preview's
 * paint request renders.
 */
#include "reports/ui/ReportBrowser.h"

#include "platform/Prompt.h"
#include "reports/ReportGeneration.h"
#include "reports/ReportList.h"
#include "reports/ui/ReportPropertyDialog.h"
#include "store/Database.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace scada {

namespace {

const QString kHint = QStringLiteral("Click to Browse  Double click to Design");
const QString kDesignerCaption = QStringLiteral("Designer For Report ");

// Makes a named tool button, adds it to the bar and returns it so the caller can connect it.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

} // namespace

TFormReportBrowse::TFormReportBrowse(Database &db, const QString &programDir, Prompt &prompt, TimerService &timers,
                                     const Clock &clock, QWidget *parent)
    : QDialog(parent), m_db(db), m_programDir(programDir), m_prompt(prompt), m_timers(timers), m_clock(clock)
{
    setObjectName(QStringLiteral("FormReportBrowse"));
    setWindowTitle(QStringLiteral("Report Browse"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(1000, 700);

    // left: the two lists and the description
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_examples = new QListWidget;
    m_examples->setObjectName(QStringLiteral("ExamplesList"));
    m_examples->addItems(ReportExampleDescriptions());
    m_designList = new QListWidget;
    m_designList->setObjectName(QStringLiteral("DesignList"));
    // Hidden and parented to the dialog, it holds the raw list lines at the same rows as
    // m_designList.
    m_tempList = new QListWidget(this);
    m_tempList->setObjectName(QStringLiteral("TempList"));
    m_tempList->hide();
    for (QListWidget *l : {m_examples, m_designList})
        l->setToolTip(kHint);
    m_tabs->addTab(m_examples, QStringLiteral("Examples"));
    m_tabs->addTab(m_designList, QStringLiteral("Design"));
    m_descBox = new QTextEdit;
    m_descBox->setObjectName(QStringLiteral("DescMemo"));
    m_descBox->setReadOnly(true);
    m_descBox->setMaximumHeight(90);
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_tabs, 1);
    leftLayout->addWidget(m_descBox);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("DesignMenu"));
    m_add = m_menu->addAction(QStringLiteral("&Add"));
    m_add->setObjectName(QStringLiteral("Add1"));
    m_delete = m_menu->addAction(QStringLiteral("&Delete"));
    m_delete->setObjectName(QStringLiteral("Delete1"));
    m_menu->addSeparator();
    m_propertyAction = m_menu->addAction(QStringLiteral("&Property"));
    m_propertyAction->setObjectName(QStringLiteral("Property1"));
    m_designList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu's enabled state is refreshed just before it pops up, so it matches the current
    // choice.
    connect(m_designList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        updateMenu();
        m_menu->popup(m_designList->viewport()->mapToGlobal(at));
    });
    connect(m_add, &QAction::triggered, this, [this] { EditReportEntry(true); });
    connect(m_delete, &QAction::triggered, this, &TFormReportBrowse::DeleteReportEntry);
    connect(m_propertyAction, &QAction::triggered, this, [this] { EditReportEntry(false); });
    updateMenu();

    // right: the tool bar, the viewer and its status line
    m_toolBar = new QToolBar;
    m_toolBar->setObjectName(QStringLiteral("ViewerToolBar"));
    auto *print = toolButton(m_toolBar, "PrintBtn", QStringLiteral("Print"), QStringLiteral("Print Report"));
    m_toolBar->addSeparator();
    m_whole = toolButton(m_toolBar, "WholePageBtn", QStringLiteral("Whole"), QStringLiteral("Whole Page"));
    m_toolBar->addSeparator();
    auto *first = toolButton(m_toolBar, "FirstPageBtn", QStringLiteral("|<"), QStringLiteral("First Page"));
    auto *prior = toolButton(m_toolBar, "PriorPageBtn", QStringLiteral("<"), QStringLiteral("Prior Page"));
    auto *next = toolButton(m_toolBar, "NextPageBtn", QStringLiteral(">"), QStringLiteral("Next Page"));
    auto *last = toolButton(m_toolBar, "LastPageBtn", QStringLiteral(">|"), QStringLiteral("Last Page"));
    m_toolBar->addSeparator();
    m_width = toolButton(m_toolBar, "WidthPageBtn", QStringLiteral("Width"), QStringLiteral("Width Page"));
    m_zoom100 = toolButton(m_toolBar, "Zoom100Btn", QStringLiteral("100%"), QStringLiteral("100%"));
    for (QToolButton *b : {m_whole, m_width, m_zoom100})
        b->setCheckable(true);
    m_percent = new QLineEdit;
    m_percent->setObjectName(QStringLiteral("PercentEdit"));
    m_percent->setToolTip(QStringLiteral("Percentage"));
    // The mask takes up to three digits followed by " %".
    m_percent->setInputMask(QStringLiteral("999 %"));
    m_percent->setFixedWidth(60);
    m_toolBar->addWidget(m_percent);
    m_pageNo = new QLineEdit;
    m_pageNo->setObjectName(QStringLiteral("PageNoEdit"));
    m_pageNo->setToolTip(QStringLiteral("PageNo."));
    // Page numbers of up to five digits.
    m_pageNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_pageNo));
    m_pageNo->setMaxLength(5);
    m_pageNo->setFixedWidth(60);
    m_toolBar->addWidget(m_pageNo);
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_clear = new QPushButton(QStringLiteral("C&lear"));
    m_clear->setObjectName(QStringLiteral("ClearBtn"));
    m_clear->setEnabled(false);
    m_toolBar->addWidget(m_clear);

    m_printer = new QPrinter(QPrinter::HighResolution);
    // The preview paints on m_printer, which the dialog deletes in its destructor.
    m_viewer = new QPrintPreviewWidget(m_printer);
    m_viewer->setObjectName(QStringLiteral("ppViewer1"));
    m_viewer->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_viewer->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_viewer->setZoomFactor(1.0);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setFrameShape(QFrame::StyledPanel);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_toolBar);
    rightLayout->addWidget(m_viewer, 1);
    rightLayout->addWidget(m_status);

    auto *split = new QSplitter;
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({280, 720});

    m_btnGo = new QPushButton(QStringLiteral("&Preview"));
    m_btnGo->setObjectName(QStringLiteral("btnGo"));
    m_btnDesign = new QPushButton(QStringLiteral("&Design"));
    m_btnDesign->setObjectName(QStringLiteral("btnDesign"));
    auto *close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnGo);
    buttons->addWidget(m_btnDesign);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    setLoaded(false);

    m_property = new TFormReportProperty(db, programDir, prompt, this);
    m_generation = new ReportGeneration(m_timers, this);
    m_pages.clear();

    connect(m_examples, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ExamplesListClick(m_examples->row(item)); });
    connect(m_examples, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { ExamplesListDblClick(m_examples->row(item)); });
    connect(m_designList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { DesignListClick(m_designList->row(item)); });
    connect(m_designList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { DesignListDblClick(m_designList->row(item)); });
    // Switching tabs drops the preview and the description.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        resetViewer();
        m_descBox->clear();
    });
    connect(print, &QToolButton::clicked, this, &TFormReportBrowse::PrintReport);
    connect(m_whole, &QToolButton::clicked, this, &TFormReportBrowse::WholePage);
    connect(m_width, &QToolButton::clicked, this, &TFormReportBrowse::PageWidth);
    connect(m_zoom100, &QToolButton::clicked, this, &TFormReportBrowse::Zoom100);
    connect(first, &QToolButton::clicked, this, &TFormReportBrowse::FirstPage);
    connect(prior, &QToolButton::clicked, this, &TFormReportBrowse::PriorPage);
    connect(next, &QToolButton::clicked, this, &TFormReportBrowse::NextPage);
    connect(last, &QToolButton::clicked, this, &TFormReportBrowse::LastPage);
    // a partly filled mask is not "acceptable input" to the line edit, so
    // Enter is taken before it
    m_percent->installEventFilter(this);
    m_pageNo->installEventFilter(this);
    connect(m_clear, &QPushButton::clicked, this, &TFormReportBrowse::Cancel);
    connect(m_btnGo, &QPushButton::clicked, this, &TFormReportBrowse::btnGoClick);
    connect(m_btnDesign, &QPushButton::clicked, this, &TFormReportBrowse::btnDesignClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The preview asks for painting on every update; with no pages, nothing is drawn.
    connect(m_viewer, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (!m_pages.isEmpty())
            RenderReport(m_layout, m_pages, *printer);
    });
    connect(m_viewer, &QPrintPreviewWidget::previewChanged, this, &TFormReportBrowse::viewerChanged);
    connect(m_generation, &ReportGeneration::busyChanged, this, &TFormReportBrowse::busyChanged);
    connect(m_generation, &ReportGeneration::finished, this, &TFormReportBrowse::generationFinished);
    connect(m_generation, &ReportGeneration::progress, this, [this](int done, int count) {
        m_status->setText(QStringLiteral("Generating page %1 of %2").arg(done).arg(count));
    });
    setZoomButton(m_zoom100);
    writeZoomPercent();
}

TFormReportBrowse::~TFormReportBrowse()
{
    // Disconnecting first means a finished signal that cancel raises is not handled by a dialog
    // being destroyed.
    m_generation->disconnect(this);
    m_generation->cancel();
    delete m_viewer; // before the printer it paints on
    m_viewer = nullptr;
    delete m_printer;
}

void TFormReportBrowse::setDesignHandler(ReportDesignHook hook)
{
    m_design = std::move(hook);
    // Re-applies the loaded state so the Design button reflects whether a hook now exists.
    setLoaded(m_loaded);
}

void TFormReportBrowse::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The list file is read on the first show only; later shows keep the list in memory.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TFormReportBrowse::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the percent or page box is handled here and consumed.
    if (event->type() == QEvent::KeyPress && (watched == m_percent || watched == m_pageNo)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_percent)
                PercentageEntered();
            else
                PageNoEntered();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// When the list file is missing, both lists stay empty and a later save reports the missing file.
void TFormReportBrowse::FormShow()
{
    m_designList->clear();
    m_tempList->clear();
    const QString file = ReportListFile(m_programDir);
    if (!QFileInfo::exists(file)) {
        m_prompt.notice(QStringLiteral("The file ") + file + QStringLiteral("not exist !"));
        return;
    }
    QStringList lines;
    if (!ReadReportList(file, lines)) {
        // an unreadable list is never overwritten by the few entries added here
        m_listReadable = false;
        m_prompt.notice(QStringLiteral("Failed to load file:") + file + QStringLiteral(" !"));
        return;
    }
    // Both lists get the same lines in the same order, so a row index names one entry in both.
    m_tempList->addItems(lines);
    for (const QString &line : std::as_const(lines))
        m_designList->addItem(ReportLineDescription(line));
}

void TFormReportBrowse::setLoaded(bool loaded)
{
    m_loaded = loaded;
    m_btnGo->setEnabled(loaded);
    // Design needs both a loaded layout and a hook.
    m_btnDesign->setEnabled(loaded && m_design != nullptr);
}

void TFormReportBrowse::resetViewer()
{
    // a generation stopped here shows nothing: the viewer is emptied anyway
    m_discarding = true;
    m_generation->cancel();
    m_discarding = false;
    m_pages.clear();
    m_viewer->updatePreview();
    m_pageNo->clear();
    writeZoomPercent();
}

// On failure, m_layout and m_layoutPath keep their old values; callers turn the loaded state off
// beforehand, so the buttons stay disabled.
bool TFormReportBrowse::loadLayout(const QString &path, bool registered)
{
    resetViewer();
    m_status->setText(path);
    if (!QFileInfo::exists(path)) {
        m_prompt.information(QStringLiteral("File") + path + QStringLiteral(" not exist!"));
        return false;
    }
    try {
        m_layout = LoadReportLayout(path);
    } catch (const std::exception &) {
        m_prompt.information(QStringLiteral("Failed to load file:") + path + QStringLiteral(" !"));
        return false;
    }
    m_layoutPath = path;
    m_registered = registered;
    setLoaded(true);
    return true;
}

bool TFormReportBrowse::chooseExample(int row)
{
    setLoaded(false);
    if (row < 0 || row >= kReportExampleCount)
        return false;
    m_examples->setCurrentRow(row);
    m_descBox->setPlainText(m_examples->item(row)->text());
    // Rows count from 0 and files from 1: row 0 is Report/Ct001.rtm.
    m_examplePath = QDir(ReportFolder(m_programDir)).filePath(ReportExampleFileName(row + 1));
    return loadLayout(m_examplePath, false);
}

void TFormReportBrowse::ExamplesListClick(int row)
{
    if (chooseExample(row))
        generate();
}

void TFormReportBrowse::ExamplesListDblClick(int row)
{
    if (chooseExample(row))
        design();
}

// Records the entry's position, description, path and table and passes them to the property
// dialog. The table is shown with ".db" added; an empty table stays empty.
void TFormReportBrowse::chooseRegistered(int row)
{
    m_pos = row;
    m_designList->setCurrentRow(row);
    m_desc = m_designList->item(row)->text();
    const ReportEntry e = SplitReportLine(m_tempList->item(row)->text());
    m_rtmPath = e.path;
    m_table = e.table.isEmpty() ? QString() : ShownReportTable(e.table);
    m_property->setEntry(m_desc, m_rtmPath, m_table);
    updateMenu();
}

bool TFormReportBrowse::loadRegistered(int row)
{
    setLoaded(false);
    if (row < 0 || row >= m_designList->count())
        return false;
    chooseRegistered(row);
    // A relative layout path resolves against the program directory.
    return loadLayout(ResolveReportPath(m_programDir, m_rtmPath), true);
}

void TFormReportBrowse::DesignListClick(int row)
{
    if (loadRegistered(row))
        generate();
}

void TFormReportBrowse::DesignListDblClick(int row)
{
    if (loadRegistered(row))
        design();
}

void TFormReportBrowse::updateMenu()
{
    // Delete and Property need a chosen entry.
    const bool chosen = m_pos >= 0 && m_pos < m_designList->count();
    m_delete->setEnabled(chosen);
    m_propertyAction->setEnabled(chosen);
}

// Adding starts the dialog empty; editing starts it from the chosen entry. runPropertyDialog, when
// set, replaces exec. Only an accepted dialog with no problem text changes the lists, both at the
// same row, and then rewrites the file.
void TFormReportBrowse::EditReportEntry(bool add)
{
    const bool chosen = m_pos >= 0 && m_pos < m_designList->count();
    if (!add && !chosen)
        return;
    if (add)
        m_property->clearEntry();
    else
        m_property->setEntry(m_desc, m_rtmPath, m_table);
    m_property->LoadTableNames();
    const int result = runPropertyDialog ? runPropertyDialog(*m_property) : m_property->exec();
    if (result != QDialog::Accepted || !m_property->problemText().isEmpty())
        return;
    const ReportEntry e = m_property->entry();
    const QString line = ReportLine(e);
    if (add) {
        // A new entry is appended at the end and is not chosen.
        m_designList->addItem(e.description);
        m_tempList->addItem(line);
    } else {
        m_designList->item(m_pos)->setText(e.description);
        m_tempList->item(m_pos)->setText(line);
        m_desc = e.description;
        m_rtmPath = e.path;
        // The table is kept as the dialog gives it, without ShownReportTable.
        m_table = e.table;
    }
    SaveReportList();
}

void TFormReportBrowse::DeleteReportEntry()
{
    if (m_pos < 0 || m_pos >= m_designList->count())
        return;
    delete m_designList->takeItem(m_pos);
    delete m_tempList->takeItem(m_pos);
    // nothing is chosen afterwards: the position would name the next entry
    m_pos = -1;
    m_desc.clear();
    m_rtmPath.clear();
    m_table.clear();
    m_designList->setCurrentRow(-1);
    m_designList->clearSelection();
    updateMenu();
    SaveReportList();
    // The preview is cleared and the buttons are disabled, whichever layout was loaded.
    resetViewer();
    setLoaded(false);
}

// Writes the hidden list's lines. A missing list file is not created, and a list that could not be
// read at show time is never written, which is reported as a failed save.
void TFormReportBrowse::SaveReportList()
{
    const QString file = ReportListFile(m_programDir);
    if (!QFileInfo::exists(file)) {
        m_prompt.information(QStringLiteral("Not found file :Report.ini!"));
        return;
    }
    QStringList lines;
    for (int i = 0; i < m_tempList->count(); ++i)
        lines << m_tempList->item(i)->text();
    if (!m_listReadable || !WriteReportList(file, lines))
        m_prompt.information(QStringLiteral("Failed to save Report.ini file!"));
}

void TFormReportBrowse::btnGoClick()
{
    if (!m_loaded)
        return;
    // The designer works beside the browser: a registered layout is read
    // again, so what it saved is what is previewed.
    if (m_registered && !loadLayout(m_layoutPath, true)) {
        setLoaded(false);
        return;
    }
    generate();
}

void TFormReportBrowse::btnDesignClick()
{
    if (m_loaded)
        design();
}

QString TFormReportBrowse::designCaption() const
{
    // A registered layout is captioned with its path; an example gets the fixed caption.
    return m_registered ? QStringLiteral("Design ") + m_rtmPath : kDesignerCaption;
}

void TFormReportBrowse::design()
{
    if (!m_design)
        return;
    // Generation stops before the hook runs.
    m_generation->cancel();
    const QString path = m_layoutPath;
    const bool registered = m_registered;
    m_design(this, path, designCaption(), registered, registered);
    // a registered layout may have been saved by the designer: show it as it is now
    if (registered && loadLayout(path, true))
        return;
    if (registered)
        setLoaded(false);
}

// Clears the preview and loads the data, then starts generation with the clock's time as the print
// time. Errors go to onError when it is set, otherwise to an error prompt.
void TFormReportBrowse::generate()
{
    resetViewer();
    ReportData data;
    try {
        // A layout that names no table needs no database.
        if (!m_layout.data.table.trimmed().isEmpty() && !m_db.isOpen() && !m_db.open()) {
            m_prompt.information(QStringLiteral("Failed to open DuvurovuDe Database!"));
            return;
        }
        data = LoadReportData(m_db, m_layout.data);
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        if (onError)
            onError(text);
        else
            m_prompt.error(text);
        return;
    }
    m_generation->start(m_layout, data, m_clock.now());
}

void TFormReportBrowse::busyChanged(bool busy)
{
    m_percent->setEnabled(!busy);
    m_pageNo->setEnabled(!busy);
    m_clear->setEnabled(busy);
    for (QWidget *w :
         {static_cast<QWidget *>(m_toolBar), static_cast<QWidget *>(m_viewer), static_cast<QWidget *>(m_status)}) {
        if (busy)
            w->setCursor(Qt::WaitCursor);
        else
            w->unsetCursor();
    }
    m_clear->setCursor(Qt::ArrowCursor);
}

void TFormReportBrowse::generationFinished(bool cancelled)
{
    if (m_discarding)
        return;
    // A cancelled run still shows the pages made so far; for example, the status reads "Cancelled
    // after 3 of 10 pages".
    m_pages = m_generation->pages();
    // The printer's page size is set to the layout's so the preview pages match.
    m_printer->setPageSize(QPageSize(m_layout.pageSize, QPageSize::Millimeter));
    m_viewer->updatePreview();
    m_viewer->setCurrentPage(1);
    m_status->setText(
        cancelled ? QStringLiteral("Cancelled after %1 of %2 pages").arg(m_pages.size()).arg(m_generation->pageCount())
                  : QStringLiteral("%1 pages").arg(m_pages.size()));
    viewerChanged();
}

int TFormReportBrowse::currentPage() const
{
    // Without pages, the viewer's page number means nothing, so 0 is returned.
    return m_pages.isEmpty() ? 0 : m_viewer->currentPage();
}

int TFormReportBrowse::zoomPercent() const
{
    return int(std::lround(m_viewer->zoomFactor() * 100));
}

void TFormReportBrowse::writeZoomPercent()
{
    // Clamped to 0..999 so the value fits the three-digit mask.
    m_percent->setText(QString::number(std::clamp(zoomPercent(), 0, 999)));
}

void TFormReportBrowse::viewerChanged()
{
    if (!m_pages.isEmpty())
        m_pageNo->setText(QString::number(currentPage()));
    writeZoomPercent();
}

void TFormReportBrowse::setZoomButton(QToolButton *down)
{
    // The three zoom buttons act as a radio group.
    for (QToolButton *b : {m_whole, m_width, m_zoom100})
        b->setChecked(b == down);
}

void TFormReportBrowse::WholePage()
{
    setZoomButton(m_whole);
    m_viewer->fitInView();
    writeZoomPercent();
}

void TFormReportBrowse::PageWidth()
{
    setZoomButton(m_width);
    m_viewer->fitToWidth();
    writeZoomPercent();
}

void TFormReportBrowse::Zoom100()
{
    setZoomButton(m_zoom100);
    m_viewer->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_viewer->setZoomFactor(1.0);
    writeZoomPercent();
}

void TFormReportBrowse::PercentageEntered()
{
    // The "%" and spaces are removed, text that does not parse counts as 100, and the result is at
    // least 1. For example, "25 %" gives a factor of 0.25.
    QString digits = m_percent->text();
    digits.remove(QLatin1Char('%'));
    bool ok = false;
    int percent = digits.trimmed().toInt(&ok);
    if (!ok)
        percent = 100;
    percent = std::max(percent, 1); // a zoom of nothing shows nothing
    setZoomButton(m_zoom100);
    m_viewer->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_viewer->setZoomFactor(percent / 100.0);
    writeZoomPercent();
}

void TFormReportBrowse::PageNoEntered()
{
    const QString text = m_pageNo->text().trimmed();
    if (text.isEmpty() || m_pages.isEmpty())
        return; // nothing to go to
    // Clamped to the page range: "0" goes to page 1, and "99" on 12 pages goes to page 12.
    const int page = std::clamp(text.toInt(), 1, int(m_pages.size()));
    m_viewer->setCurrentPage(page);
    viewerChanged();
}

void TFormReportBrowse::FirstPage()
{
    if (!m_pages.isEmpty())
        m_viewer->setCurrentPage(1);
    // Calling viewerChanged after every move keeps the page box and zoom text in step.
    viewerChanged();
}

void TFormReportBrowse::PriorPage()
{
    if (!m_pages.isEmpty())
        m_viewer->setCurrentPage(std::max(1, currentPage() - 1));
    viewerChanged();
}

void TFormReportBrowse::NextPage()
{
    if (!m_pages.isEmpty())
        m_viewer->setCurrentPage(std::min(int(m_pages.size()), currentPage() + 1));
    viewerChanged();
}

void TFormReportBrowse::LastPage()
{
    if (!m_pages.isEmpty())
        m_viewer->setCurrentPage(int(m_pages.size()));
    viewerChanged();
}

void TFormReportBrowse::Cancel()
{
    m_generation->cancel();
}

void TFormReportBrowse::PrintReport()
{
    if (m_pages.isEmpty())
        return;
    // Printing uses its own printer, not the preview's. Its page size comes from the layout, and
    // the print dialog may change its settings.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(m_layout.pageSize, QPageSize::Millimeter));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        RenderReport(m_layout, m_pages, printer);
}

TFormReportBrowse *ReportBrowseCmdExecute(QWidget *parent, Database &db, const QString &programDir, Prompt &prompt,
                                          TimerService &timers, const Clock &clock, const ReportDesignHook &design)
{
    // modal, but run by the main event loop: nothing waits inside this call
    auto *form = new TFormReportBrowse(db, programDir, prompt, timers, clock, parent);
    // The dialog deletes itself when closed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setDesignHandler(design);
    form->setWindowModality(Qt::ApplicationModal);
    form->showMaximized();
    return form;
}

} // namespace scada
