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

constexpr int kUndoSteps = 200;

// Bands in the order they print (and are drawn).
const ReportBand::Kind kBandOrder[] = {ReportBand::Title,  ReportBand::Header,      ReportBand::GroupHeader,
                                       ReportBand::Detail, ReportBand::GroupFooter, ReportBand::Summary,
                                       ReportBand::Footer};
const char *const kBandCaptions[] = {"Title", "Header", "Detail", "Footer", "Group Header", "Group Footer", "Summary"};
const char *const kBandObjectNames[] = {"bandTitle",       "bandHeader",      "bandDetail", "bandFooter",
                                        "bandGroupHeader", "bandGroupFooter", "bandSummary"};
const char *const kElementCaptions[] = {
    "Label",           "DB Text",  "Date and time", "Page number", "Line",  "Filled rectangle",
    "Frame",           "Memo",     "Rich Text",     "Calculation", "Image", "Shape",
    "System Variable", "Variable", "Region"};
const char *const kOperators[] = {"=", "<>", "<", "<=", ">", ">=", "like"};

int bandRank(ReportBand::Kind kind)
{
    for (int i = 0; i < int(std::size(kBandOrder)); ++i)
        if (kBandOrder[i] == kind)
            return i;
    return 0;
}

bool hasText(const ReportElement &e)
{
    switch (e.kind) {
    case ReportElement::Text:
    case ReportElement::Memo:
    case ReportElement::RichText:
    case ReportElement::Image:
    case ReportElement::Variable:
        return true;
    default:
        return false;
    }
}

bool hasField(const ReportElement &e)
{
    switch (e.kind) {
    case ReportElement::Field:
    case ReportElement::Memo:
    case ReportElement::RichText:
    case ReportElement::Image:
    case ReportElement::Calc:
        return true;
    default:
        return false;
    }
}

bool hasFont(const ReportElement &e)
{
    switch (e.kind) {
    case ReportElement::Line:
    case ReportElement::FilledRect:
    case ReportElement::Frame:
    case ReportElement::Image:
    case ReportElement::Shape:
    case ReportElement::Region:
    case ReportElement::RichText:
        return false;
    default:
        return true;
    }
}

bool hasFill(const ReportElement &e)
{
    return e.kind == ReportElement::FilledRect || e.kind == ReportElement::Shape || e.kind == ReportElement::Region;
}

QComboBox *comboOf(const QStringList &items, const QString &current)
{
    auto *c = new QComboBox;
    c->addItems(items);
    if (!current.isEmpty() && c->findText(current) < 0)
        c->addItem(current);
    c->setCurrentIndex(std::max(0, c->findText(current)));
    return c;
}

} // namespace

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

ReportLayout LoadLayoutForDesign(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw EReadError(QStringLiteral("File") + path + QStringLiteral(" not exist!"));
    try {
        return LoadReportLayout(path);
    } catch (const ScadaError &) {
        throw EReadError(QStringLiteral("Failed to load file:") + path + QStringLiteral(" !"));
    }
}

const QList<ReportPaletteEntry> &ReportPalette()
{
    static const QList<ReportPaletteEntry> entries{
        {"Label", "Label", ReportElement::Text, false},
        {"Memo", "Memo", ReportElement::Memo, false},
        {"RichText", "Rich Text", ReportElement::RichText, false},
        {"Calc", "Calculation", ReportElement::Calc, false},
        {"Image", "Image", ReportElement::Image, false},
        {"Shape", "Shape", ReportElement::Shape, false},
        {"Line", "Line", ReportElement::Line, false},
        {"Region", "Region", ReportElement::Region, false},
        {"DBText", "DB Text", ReportElement::Field, true},
        {"DBMemo", "DB Memo", ReportElement::Memo, true},
        {"DBRichText", "DB Rich Text", ReportElement::RichText, true},
        {"DBCalc", "DB Calculation", ReportElement::Calc, true},
        {"DBImage", "DB Image", ReportElement::Image, true},
        {"SystemVariable", "System Variable", ReportElement::SystemVar, false},
        {"Variable", "Variable", ReportElement::Variable, false},
    };
    return entries;
}

ReportElement NewPaletteElement(const ReportPaletteEntry &entry, const QPointF &pos, const QString &field)
{
    ReportElement e;
    e.kind = entry.kind;
    QSizeF size(30, 6);
    switch (entry.kind) {
    case ReportElement::Text:
        e.text = QStringLiteral("Label");
        break;
    case ReportElement::Field:
        e.text = field;
        break;
    case ReportElement::Memo:
        size = QSizeF(50, 15);
        e.text = entry.dataBound ? QString() : QStringLiteral("Memo");
        e.field = entry.dataBound ? field : QString();
        break;
    case ReportElement::RichText:
        size = QSizeF(50, 15);
        e.text = entry.dataBound ? QString() : QStringLiteral("<b>Rich</b> text");
        e.field = entry.dataBound ? field : QString();
        break;
    case ReportElement::Calc:
        size = QSizeF(25, 6);
        e.calc = entry.dataBound ? ReportElement::Sum : ReportElement::Count;
        e.field = entry.dataBound ? field : QString();
        e.align = Qt::AlignRight | Qt::AlignVCenter;
        break;
    case ReportElement::Image:
        size = QSizeF(25, 25);
        e.field = entry.dataBound ? field : QString();
        break;
    case ReportElement::Shape:
        size = QSizeF(25, 15);
        break;
    case ReportElement::Line:
        size = QSizeF(50, 0);
        break;
    case ReportElement::Region:
        size = QSizeF(60, 20);
        e.fill = QColor(0xf0, 0xf0, 0xf0);
        break;
    case ReportElement::SystemVar:
        e.text = QStringLiteral("date");
        break;
    case ReportElement::Variable:
        size = QSizeF(50, 6);
        e.text = field.isEmpty() ? QStringLiteral("Variable") : QLatin1Char('[') + field + QLatin1Char(']');
        break;
    default:
        break;
    }
    e.rect = QRectF(pos, size);
    return e;
}

// --- data settings ---------------------------------------------------------

ReportDataDialog::ReportDataDialog(const Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("DataSettingsDialog"));
    setWindowTitle(QStringLiteral("Data"));
    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("dataTable"));
    m_table->addItem(QString());
    m_table->addItems(db.tables());
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("dataFields"));
    m_sort = new QTableWidget(0, 2, this);
    m_sort->setObjectName(QStringLiteral("dataSort"));
    m_sort->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Order")});
    m_filter = new QTableWidget(0, 3, this);
    m_filter->setObjectName(QStringLiteral("dataFilter"));
    m_filter->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Operator"), QStringLiteral("Value")});
    for (QTableWidget *t : {m_sort, m_filter})
        t->horizontalHeader()->setStretchLastSection(true);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("dataGroup"));

    auto rowButtons = [this](const char *add, const char *remove, QTableWidget *table, std::function<void()> adder) {
        auto *row = new QHBoxLayout;
        auto *a = new QPushButton(QStringLiteral("Add"), this);
        a->setObjectName(QString::fromLatin1(add));
        auto *r = new QPushButton(QStringLiteral("Remove"), this);
        r->setObjectName(QString::fromLatin1(remove));
        connect(a, &QPushButton::clicked, this, adder);
        connect(r, &QPushButton::clicked, this, [table] {
            if (table->currentRow() >= 0)
                table->removeRow(table->currentRow());
            else if (table->rowCount() > 0)
                table->removeRow(table->rowCount() - 1);
        });
        row->addWidget(a);
        row->addWidget(r);
        row->addStretch();
        return row;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Table:"), m_table);
    form->addRow(QStringLiteral("Fields:"), m_fields);
    auto *sortBox = new QVBoxLayout;
    sortBox->addWidget(m_sort);
    sortBox->addLayout(rowButtons("dataSortAdd", "dataSortRemove", m_sort, [this] { addSortRow({}); }));
    form->addRow(QStringLiteral("Sort:"), sortBox);
    auto *filterBox = new QVBoxLayout;
    filterBox->addWidget(m_filter);
    filterBox->addLayout(rowButtons("dataFilterAdd", "dataFilterRemove", m_filter, [this] { addFilterRow({}); }));
    form->addRow(QStringLiteral("Filter:"), filterBox);
    form->addRow(QStringLiteral("Group:"), m_group);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(buttons);
    resize(560, 640);
    m_sort->setColumnWidth(0, 200);
    m_filter->setColumnWidth(0, 180);

    connect(m_table, &QComboBox::currentTextChanged, this, [this](const QString &table) {
        // Sort, filter and group name fields of the table chosen before.
        m_sort->setRowCount(0);
        m_filter->setRowCount(0);
        fillFields(table);
    });
}

QStringList ReportDataDialog::tableFields() const
{
    QStringList out;
    const QString table = m_table->currentText();
    if (table.isEmpty() || !m_db.hasTable(table))
        return out;
    for (const FieldDef &f : m_db.layout(table).fields)
        out << f.name;
    return out;
}

void ReportDataDialog::fillFields(const QString &)
{
    m_fields->clear();
    for (const QString &f : tableFields()) {
        auto *item = new QListWidgetItem(f, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_group->clear();
    m_group->addItem(QString());
    m_group->addItems(tableFields());
}

void ReportDataDialog::addSortRow(const ReportSortKey &k)
{
    const int row = m_sort->rowCount();
    m_sort->insertRow(row);
    m_sort->setCellWidget(row, 0, comboOf(tableFields(), k.field));
    m_sort->setCellWidget(row, 1,
                          comboOf({QStringLiteral("Ascending"), QStringLiteral("Descending")},
                                  k.descending ? QStringLiteral("Descending") : QStringLiteral("Ascending")));
}

void ReportDataDialog::addFilterRow(const ReportFilterTerm &t)
{
    QStringList ops;
    for (const char *op : kOperators)
        ops << QString::fromLatin1(op);
    const int row = m_filter->rowCount();
    m_filter->insertRow(row);
    m_filter->setCellWidget(row, 0, comboOf(tableFields(), t.field));
    m_filter->setCellWidget(row, 1, comboOf(ops, t.op));
    m_filter->setItem(row, 2, new QTableWidgetItem(t.value));
}

void ReportDataDialog::setSettings(const ReportDataSettings &s)
{
    {
        const QSignalBlocker block(m_table);
        if (!s.table.isEmpty() && m_table->findText(s.table, Qt::MatchFixedString) < 0)
            m_table->addItem(s.table);
        m_table->setCurrentIndex(s.table.isEmpty() ? 0 : m_table->findText(s.table, Qt::MatchFixedString));
    }
    fillFields(s.table);
    // The chosen fields first, in their order; the table's others after them.
    QStringList others;
    for (int i = 0; i < m_fields->count(); ++i)
        if (!s.fields.contains(m_fields->item(i)->text(), Qt::CaseInsensitive))
            others << m_fields->item(i)->text();
    m_fields->clear();
    for (const QString &f : s.fields) {
        auto *item = new QListWidgetItem(f, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    for (const QString &f : others) {
        auto *item = new QListWidgetItem(f, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_sort->setRowCount(0);
    for (const ReportSortKey &k : s.sort)
        addSortRow(k);
    m_filter->setRowCount(0);
    for (const ReportFilterTerm &t : s.filter)
        addFilterRow(t);
    if (!s.groupField.isEmpty() && m_group->findText(s.groupField) < 0)
        m_group->addItem(s.groupField);
    m_group->setCurrentIndex(std::max(0, m_group->findText(s.groupField)));
}

ReportDataSettings ReportDataDialog::settings() const
{
    ReportDataSettings s;
    s.table = m_table->currentText();
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            s.fields << m_fields->item(i)->text();
    auto text = [](QTableWidget *t, int row, int col) {
        if (auto *c = qobject_cast<QComboBox *>(t->cellWidget(row, col)))
            return c->currentText();
        return t->item(row, col) ? t->item(row, col)->text() : QString();
    };
    for (int r = 0; r < m_sort->rowCount(); ++r)
        if (!text(m_sort, r, 0).isEmpty())
            s.sort << ReportSortKey{text(m_sort, r, 0), text(m_sort, r, 1) == QLatin1String("Descending")};
    for (int r = 0; r < m_filter->rowCount(); ++r)
        if (!text(m_filter, r, 0).isEmpty())
            s.filter << ReportFilterTerm{text(m_filter, r, 0), text(m_filter, r, 1), text(m_filter, r, 2)};
    s.groupField = m_group->currentText();
    return s;
}

// --- the designer ------------------------------------------------------------

ReportDesigner::ReportDesigner(Database &db, Prompt &prompt, const QString &programDir, ReportDesignerChoosers choosers,
                               QWidget *parent)
    : QMainWindow(parent), m_db(db), m_prompt(prompt), m_programDir(programDir), m_choosers(std::move(choosers))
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
    panelScroll->setWidget(findChild<QWidget *>(QStringLiteral("PropertyPanel")));
    split->addWidget(panelScroll);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    panelScroll->setMaximumWidth(340);
    setCentralWidget(split);
    buildActions();
    newReport();
    m_modified = false;
    resize(1100, 800); // where no window manager maximizes it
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
    m_actDelete = act("actDelete", QStringLiteral("&Delete"));
    m_actDelete->setShortcut(QKeySequence::Delete);
    m_actData = act("DataSettings", QStringLiteral("&Data..."));
    m_actPreview = act("actPreview", QStringLiteral("&Preview"));
    connect(m_actSave, &QAction::triggered, this, [this] { save(); });
    connect(m_actSaveAs, &QAction::triggered, this, [this] { saveAs(); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(m_actUndo, &QAction::triggered, this, [this] { undo(); });
    connect(m_actDelete, &QAction::triggered, this, [this] { deleteSelected(); });
    connect(m_actData, &QAction::triggered, this, [this] { editDataSettings(); });
    connect(m_actPreview, &QAction::triggered, this, [this] { preview(); });
    for (QAction *a : {m_actSave, m_actSaveAs, actClose, m_actUndo, m_actDelete, m_actData, m_actPreview})
        addAction(a); // shortcuts work wherever the focus is in the window

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(m_actSave);
    file->addAction(m_actSaveAs);
    file->addSeparator();
    file->addAction(actClose);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(m_actUndo);
    edit->addAction(m_actDelete);
    QMenu *report = menuBar()->addMenu(QStringLiteral("&Report"));
    report->addAction(m_actData);
    report->addAction(m_actPreview);
    report->addSeparator();
    for (ReportBand::Kind kind : kBandOrder) {
        QAction *a = act(kBandObjectNames[kind], QString::fromLatin1(kBandCaptions[kind]));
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
    bar->addAction(m_actDelete);
    bar->addSeparator();
    bar->addAction(m_actData);
    bar->addAction(m_actPreview);

    addToolBarBreak();
    QToolBar *palette = addToolBar(QStringLiteral("Components"));
    palette->setObjectName(QStringLiteral("Palette"));
    auto *group = new QActionGroup(this);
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

void ReportDesigner::buildPropertyPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PropertyPanel"));
    panel->setMinimumWidth(260);
    m_form = new QFormLayout(panel);
    auto spin = [panel](const char *name, double lo, double hi) {
        auto *s = new QDoubleSpinBox(panel);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        s->setKeyboardTracking(false);
        return s;
    };
    auto combo = [panel](const char *name, const QStringList &items) {
        auto *c = new QComboBox(panel);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        return c;
    };
    m_propKind = new QLabel(panel);
    m_propKind->setObjectName(QStringLiteral("propKind"));
    m_propLeft = spin("propLeft", -1000, 1000);
    m_propTop = spin("propTop", -1000, 1000);
    m_propWidth = spin("propWidth", 0, 2000);
    m_propHeight = spin("propHeight", 0, 2000);
    m_propText = new QPlainTextEdit(panel);
    m_propText->setObjectName(QStringLiteral("propText"));
    m_propText->setMaximumHeight(90);
    m_propField = combo("propField", {});
    m_propField->setEditable(true);
    m_propCalc = combo("propCalc", {QStringLiteral("Count"), QStringLiteral("Sum"), QStringLiteral("Min"),
                                    QStringLiteral("Max"), QStringLiteral("Avg"), QStringLiteral("Running sum")});
    m_propShape = combo("propShape",
                        {QStringLiteral("Rectangle"), QStringLiteral("Rounded rectangle"), QStringLiteral("Ellipse")});
    m_propSystemVar = combo("propSystemVar", {QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("page"),
                                              QStringLiteral("pagecount")});
    m_propAlign = combo("propAlign", {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    m_propDecimals = new QSpinBox(panel);
    m_propDecimals->setObjectName(QStringLiteral("propDecimals"));
    m_propDecimals->setRange(0, 10);
    m_propFont = new QLineEdit(panel);
    m_propFont->setObjectName(QStringLiteral("propFont"));
    m_propFontSize = new QDoubleSpinBox(panel);
    m_propFontSize->setObjectName(QStringLiteral("propFontSize"));
    m_propFontSize->setRange(1, 200);
    m_propFontSize->setDecimals(1);
    m_propFontSize->setKeyboardTracking(false);
    m_propBold = new QCheckBox(QStringLiteral("Bold"), panel);
    m_propBold->setObjectName(QStringLiteral("propBold"));
    m_propItalic = new QCheckBox(QStringLiteral("Italic"), panel);
    m_propItalic->setObjectName(QStringLiteral("propItalic"));
    m_propColour = new QLineEdit(panel);
    m_propColour->setObjectName(QStringLiteral("propColour"));
    m_propColour->setPlaceholderText(QStringLiteral("#rrggbb"));
    m_propFill = new QLineEdit(panel);
    m_propFill->setObjectName(QStringLiteral("propFill"));
    m_propFill->setPlaceholderText(QStringLiteral("#rrggbb"));
    m_propImage = new QPushButton(QStringLiteral("Load Picture..."), panel);
    m_propImage->setObjectName(QStringLiteral("propImage"));
    m_propBandHeight = spin("propBandHeight", 1, 1000);
    m_propPageWidth = spin("propPageWidth", 20, 2000);
    m_propPageHeight = spin("propPageHeight", 20, 2000);
    m_propMargin = spin("propMargin", 0, 100);

    m_form->addRow(QStringLiteral("Object:"), m_propKind);
    m_form->addRow(QStringLiteral("Left:"), m_propLeft);
    m_form->addRow(QStringLiteral("Top:"), m_propTop);
    m_form->addRow(QStringLiteral("Width:"), m_propWidth);
    m_form->addRow(QStringLiteral("Height:"), m_propHeight);
    m_form->addRow(QStringLiteral("Text:"), m_propText);
    m_form->addRow(QStringLiteral("Field:"), m_propField);
    m_form->addRow(QStringLiteral("Variable:"), m_propSystemVar);
    m_form->addRow(QStringLiteral("Calculation:"), m_propCalc);
    m_form->addRow(QStringLiteral("Decimals:"), m_propDecimals);
    m_form->addRow(QStringLiteral("Shape:"), m_propShape);
    m_form->addRow(QStringLiteral("Font:"), m_propFont);
    m_form->addRow(QStringLiteral("Font size:"), m_propFontSize);
    m_form->addRow(QString(), m_propBold);
    m_form->addRow(QString(), m_propItalic);
    m_form->addRow(QStringLiteral("Alignment:"), m_propAlign);
    m_form->addRow(QStringLiteral("Colour:"), m_propColour);
    m_form->addRow(QStringLiteral("Fill:"), m_propFill);
    m_form->addRow(QStringLiteral("Picture:"), m_propImage);
    m_form->addRow(QStringLiteral("Band height:"), m_propBandHeight);
    m_form->addRow(QStringLiteral("Page width:"), m_propPageWidth);
    m_form->addRow(QStringLiteral("Page height:"), m_propPageHeight);
    m_form->addRow(QStringLiteral("Margins:"), m_propMargin);

    for (QDoubleSpinBox *s : {m_propLeft, m_propTop, m_propWidth, m_propHeight, m_propFontSize, m_propBandHeight,
                              m_propPageWidth, m_propPageHeight, m_propMargin})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, s] { applyProperty(s->objectName()); });
    connect(m_propText, &QPlainTextEdit::textChanged, this, [this] { applyProperty(QStringLiteral("propText")); });
    connect(m_propField, &QComboBox::currentTextChanged, this, [this] { applyProperty(QStringLiteral("propField")); });
    connect(m_propSystemVar, &QComboBox::currentTextChanged, this,
            [this] { applyProperty(QStringLiteral("propSystemVar")); });
    for (QComboBox *c : {m_propCalc, m_propShape, m_propAlign})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { applyProperty(c->objectName()); });
    connect(m_propDecimals, &QSpinBox::valueChanged, this, [this] { applyProperty(QStringLiteral("propDecimals")); });
    for (QLineEdit *l : {m_propFont, m_propColour, m_propFill})
        connect(l, &QLineEdit::editingFinished, this, [this, l] { applyProperty(l->objectName()); });
    for (QCheckBox *c : {m_propBold, m_propItalic})
        connect(c, &QCheckBox::toggled, this, [this, c] { applyProperty(c->objectName()); });
    connect(m_propImage, &QPushButton::clicked, this, [this] {
        const int band = m_band, element = m_element;
        if (!m_choosers.imageFile || band < 0 || element < 0)
            return;
        m_choosers.imageFile(this, m_programDir, [this, band, element](const QString &path) {
            if (path.isEmpty() || band >= m_layout.bands.size() || element >= m_layout.bands[band].elements.size())
                return;
            QFile f(path);
            QByteArray bytes;
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
            if (QImage::fromData(bytes).isNull()) {
                m_prompt.error(QStringLiteral("Not a picture: ") + path);
                return;
            }
            ReportElement e = m_layout.bands[band].elements[element];
            e.image = bytes;
            e.text.clear();
            changeElement(band, element, e);
        });
    });
}

void ReportDesigner::refreshProperties()
{
    m_refreshing = true;
    const bool onElement = m_band >= 0 && m_band < m_layout.bands.size() && m_element >= 0 &&
                           m_element < m_layout.bands[m_band].elements.size();
    const bool onBand = !onElement && m_band >= 0 && m_band < m_layout.bands.size();
    const ReportElement e = onElement ? m_layout.bands[m_band].elements[m_element] : ReportElement();
    auto show = [this](QWidget *w, bool visible) { m_form->setRowVisible(w, visible); };
    for (QWidget *w : std::initializer_list<QWidget *>{m_propLeft, m_propTop, m_propWidth, m_propHeight, m_propColour})
        show(w, onElement);
    show(m_propText, onElement && hasText(e));
    show(m_propField, onElement && hasField(e));
    show(m_propSystemVar, onElement && e.kind == ReportElement::SystemVar);
    show(m_propCalc, onElement && e.kind == ReportElement::Calc);
    show(m_propDecimals, onElement && e.kind == ReportElement::Calc);
    show(m_propShape, onElement && e.kind == ReportElement::Shape);
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_propFont, m_propFontSize, m_propBold, m_propItalic, m_propAlign})
        show(w, onElement && hasFont(e));
    show(m_propFill, onElement && hasFill(e));
    show(m_propImage, onElement && e.kind == ReportElement::Image);
    show(m_propBandHeight, onBand);
    for (QWidget *w : std::initializer_list<QWidget *>{m_propPageWidth, m_propPageHeight, m_propMargin})
        show(w, !onElement && !onBand);
    if (onElement) {
        m_propKind->setText(QString::fromLatin1(kElementCaptions[e.kind]));
        m_propLeft->setValue(e.rect.x());
        m_propTop->setValue(e.rect.y());
        m_propWidth->setValue(e.rect.width());
        m_propHeight->setValue(e.rect.height());
        if (m_propText->toPlainText() != e.text)
            m_propText->setPlainText(e.text);
        m_propField->clear();
        m_propField->addItems(availableFields());
        m_propField->setCurrentText(e.kind == ReportElement::Field ? e.text : e.field);
        if (e.kind == ReportElement::SystemVar) {
            if (m_propSystemVar->findText(e.text) < 0)
                m_propSystemVar->addItem(e.text); // kept as the layout has it
            m_propSystemVar->setCurrentText(e.text);
        }
        m_propCalc->setCurrentIndex(int(e.calc));
        m_propDecimals->setValue(e.decimals);
        m_propShape->setCurrentIndex(int(e.shape));
        m_propFont->setText(e.font.family);
        m_propFontSize->setValue(e.font.pointSize);
        m_propBold->setChecked(e.font.bold);
        m_propItalic->setChecked(e.font.italic);
        m_propAlign->setCurrentIndex(e.align & Qt::AlignHCenter ? 1 : e.align & Qt::AlignRight ? 2 : 0);
        m_propColour->setText(e.colour.name());
        m_propFill->setText(e.fill.name());
    } else if (onBand) {
        m_propKind->setText(QString::fromLatin1(kBandCaptions[m_layout.bands[m_band].kind]) + QStringLiteral(" band"));
        m_propBandHeight->setValue(m_layout.bands[m_band].height);
    } else {
        m_propKind->setText(QStringLiteral("Page"));
        m_propPageWidth->setValue(m_layout.pageSize.width());
        m_propPageHeight->setValue(m_layout.pageSize.height());
        m_propMargin->setValue(m_layout.margin);
    }
    m_refreshing = false;
}

void ReportDesigner::applyProperty(const QString &tag)
{
    if (m_refreshing)
        return;
    const QString merge = tag + QStringLiteral(":%1:%2").arg(m_band).arg(m_element);
    if (m_band < 0 || m_band >= m_layout.bands.size()) {
        const QSizeF size(m_propPageWidth->value(), m_propPageHeight->value());
        if (size == m_layout.pageSize && m_propMargin->value() == m_layout.margin)
            return;
        pushUndo(merge);
        m_layout.pageSize = size;
        m_layout.margin = m_propMargin->value();
        edited();
        return;
    }
    if (m_element < 0 || m_element >= m_layout.bands[m_band].elements.size()) {
        changeBandHeight(m_band, m_propBandHeight->value(), merge);
        return;
    }
    ReportElement e = m_layout.bands[m_band].elements[m_element];
    e.rect = QRectF(m_propLeft->value(), m_propTop->value(), m_propWidth->value(), m_propHeight->value());
    if (hasText(e))
        e.text = m_propText->toPlainText();
    if (e.kind == ReportElement::SystemVar)
        e.text = m_propSystemVar->currentText();
    if (e.kind == ReportElement::Field)
        e.text = m_propField->currentText();
    else if (hasField(e))
        e.field = m_propField->currentText();
    e.calc = ReportElement::CalcKind(m_propCalc->currentIndex());
    e.decimals = m_propDecimals->value();
    e.shape = ReportElement::ShapeKind(m_propShape->currentIndex());
    if (hasFont(e)) {
        if (!m_propFont->text().trimmed().isEmpty())
            e.font.family = m_propFont->text().trimmed();
        e.font.pointSize = m_propFontSize->value();
        e.font.bold = m_propBold->isChecked();
        e.font.italic = m_propItalic->isChecked();
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        e.align = (e.align & ~Qt::AlignHorizontal_Mask) | h[std::max(0, m_propAlign->currentIndex())];
    }
    // A colour that does not parse leaves the colour as it was.
    if (QColor::isValidColorName(m_propColour->text()))
        e.colour = QColor::fromString(m_propColour->text());
    if (QColor::isValidColorName(m_propFill->text()))
        e.fill = QColor::fromString(m_propFill->text());
    changeElement(m_band, m_element, e, merge);
}

QStringList ReportDesigner::availableFields() const
{
    if (!m_layout.data.fields.isEmpty())
        return m_layout.data.fields;
    QStringList out;
    if (!m_layout.data.table.isEmpty() && m_db.hasTable(m_layout.data.table))
        for (const FieldDef &f : m_db.layout(m_layout.data.table).fields)
            out << f.name;
    return out;
}

void ReportDesigner::newReport()
{
    ReportLayout l;
    l.name = QStringLiteral("Report");
    l.bands << ReportBand{ReportBand::Header, 15, {}} << ReportBand{ReportBand::Detail, 8, {}}
            << ReportBand{ReportBand::Footer, 10, {}};
    setReport(l, QString());
}

void ReportDesigner::setReport(const ReportLayout &layout, const QString &file)
{
    m_layout = layout;
    m_file = file;
    m_undo.clear();
    m_undoTag.clear();
    m_modified = false;
    m_band = m_element = -1;
    setTool(-1);
    m_canvas->layoutChanged();
    refreshProperties();
    updateActions();
}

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
    m_allowData = allow;
    if (!allow && m_dataDialog)
        m_dataDialog->reject();
    updateActions();
}

void ReportDesigner::updateActions()
{
    // Save is not offered at all where the layout may not be written back.
    m_actSave->setVisible(m_allowSave);
    m_actSave->setEnabled(m_allowSave);
    m_actData->setEnabled(m_allowData);
    m_actUndo->setEnabled(canUndo());
    m_actDelete->setEnabled(m_band >= 0 && m_band < m_layout.bands.size() && m_element >= 0);
    for (QAction *a : m_bandActions) {
        const QSignalBlocker block(a);
        a->setChecked(m_layout.band(ReportBand::Kind(a->data().toInt())) != nullptr);
    }
}

void ReportDesigner::select(int band, int element)
{
    if (band < 0 || band >= m_layout.bands.size())
        band = element = -1;
    else if (element >= m_layout.bands[band].elements.size())
        element = -1;
    if (band != m_band || element != m_element)
        m_undoTag.clear();
    m_band = band;
    m_element = element;
    refreshProperties();
    updateActions();
    m_canvas->update();
}

void ReportDesigner::setTool(int paletteIndex)
{
    m_tool = paletteIndex >= 0 && paletteIndex < ReportPalette().size() ? paletteIndex : -1;
    for (int i = 0; i < m_paletteActions.size(); ++i) {
        const QSignalBlocker block(m_paletteActions[i]);
        m_paletteActions[i]->setChecked(i == m_tool);
    }
    m_canvas->setCursor(m_tool >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

void ReportDesigner::pushUndo(const QString &mergeTag)
{
    if (!mergeTag.isEmpty() && mergeTag == m_undoTag)
        return; // one step for a run of changes to the same property
    m_undo.append(UndoStep{m_layout, m_band, m_element});
    if (m_undo.size() > kUndoSteps)
        m_undo.removeFirst();
    m_undoTag = mergeTag;
}

void ReportDesigner::beginEdit()
{
    pushUndo();
}

void ReportDesigner::edited()
{
    m_modified = true;
    m_canvas->layoutChanged();
    refreshProperties();
    updateActions();
    emit layoutEdited();
}

void ReportDesigner::insertElement(int band, const ReportElement &e)
{
    if (band < 0 || band >= m_layout.bands.size())
        return;
    pushUndo();
    m_layout.bands[band].elements << e;
    setTool(-1);
    m_band = band;
    m_element = int(m_layout.bands[band].elements.size()) - 1;
    edited();
}

void ReportDesigner::changeElement(int band, int element, const ReportElement &e, const QString &mergeTag)
{
    if (band < 0 || band >= m_layout.bands.size() || element < 0 || element >= m_layout.bands[band].elements.size() ||
        m_layout.bands[band].elements[element] == e)
        return;
    pushUndo(mergeTag);
    m_layout.bands[band].elements[element] = e;
    edited();
}

void ReportDesigner::changeBandHeight(int band, double height, const QString &mergeTag)
{
    if (band < 0 || band >= m_layout.bands.size() || height <= 0 || m_layout.bands[band].height == height)
        return;
    pushUndo(mergeTag);
    m_layout.bands[band].height = height;
    edited();
}

void ReportDesigner::setBandPresent(ReportBand::Kind kind, bool present)
{
    const bool has = m_layout.band(kind) != nullptr;
    if (has == present)
        return;
    pushUndo();
    if (present) {
        int at = 0;
        while (at < m_layout.bands.size() && bandRank(m_layout.bands[at].kind) < bandRank(kind))
            ++at;
        m_layout.bands.insert(at, ReportBand{kind, 10, {}});
    } else {
        for (int i = 0; i < m_layout.bands.size(); ++i)
            if (m_layout.bands[i].kind == kind) {
                m_layout.bands.removeAt(i);
                break;
            }
    }
    m_band = m_element = -1;
    edited();
}

void ReportDesigner::setDataSettings(const ReportDataSettings &s)
{
    if (!m_allowData || s == m_layout.data)
        return;
    pushUndo();
    m_layout.data = s;
    edited();
}

void ReportDesigner::deleteSelected()
{
    // Only elements: a band (with all it holds) goes through the Report menu.
    if (m_band < 0 || m_band >= m_layout.bands.size() || m_element < 0 ||
        m_element >= m_layout.bands[m_band].elements.size())
        return;
    pushUndo();
    m_layout.bands[m_band].elements.removeAt(m_element);
    m_element = -1;
    edited();
}

void ReportDesigner::moveElementToBand(int band, int element, int toBand, const QRectF &rect)
{
    if (band < 0 || band >= m_layout.bands.size() || toBand < 0 || toBand >= m_layout.bands.size() || element < 0 ||
        element >= m_layout.bands[band].elements.size())
        return;
    ReportElement e = m_layout.bands[band].elements.takeAt(element);
    e.rect = rect;
    m_layout.bands[toBand].elements << e;
    m_band = toBand;
    m_element = int(m_layout.bands[toBand].elements.size()) - 1;
    edited();
}

void ReportDesigner::undo()
{
    if (m_undo.isEmpty())
        return;
    const UndoStep step = m_undo.takeLast();
    m_layout = step.layout;
    m_undoTag.clear();
    m_band = step.band;
    m_element = step.element;
    select(step.band, step.element);
    edited();
}

void ReportDesigner::writeTo(const QString &file)
{
    SaveReportLayout(m_layout, file);
    m_modified = false;
    emit saved(file);
}

bool ReportDesigner::save()
{
    if (!m_allowSave)
        return false;
    if (m_file.isEmpty()) {
        saveAs();
        return false;
    }
    try {
        writeTo(m_file);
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
    const QString dir =
        m_file.isEmpty() ? QDir(m_programDir).filePath(QStringLiteral("Report")) : QFileInfo(m_file).absolutePath();
    QPointer<ReportDesigner> self(this);
    m_choosers.saveLayoutFile(this, dir, [self](const QString &chosen) {
        if (!self || chosen.isEmpty())
            return;
        QString path = chosen;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".rtm");
        try {
            self->writeTo(path);
            self->m_file = path;
        } catch (const ScadaError &e) {
            self->m_prompt.error(e.message());
        }
    });
}

void ReportDesigner::editDataSettings()
{
    if (!m_allowData)
        return;
    if (!m_dataDialog) {
        m_dataDialog = new ReportDataDialog(m_db, this);
        connect(m_dataDialog, &QDialog::accepted, this, [this] { setDataSettings(m_dataDialog->settings()); });
    }
    m_dataDialog->setSettings(m_layout.data);
    m_dataDialog->open();
}

void ReportDesigner::preview()
{
    ReportData data;
    try {
        data = LoadReportData(m_db, m_layout.data);
    } catch (const ScadaError &e) {
        m_prompt.error(e.message());
        return;
    }
    if (!m_generation) {
        m_generation = new ReportGeneration(this);
        connect(m_generation, &ReportGeneration::finished, this, [this](bool cancelled) {
            if (!cancelled && showPages)
                showPages(m_previewLayout, m_generation->pages());
        });
        connect(m_generation, &ReportGeneration::busyChanged, m_actPreview, &QAction::setDisabled);
    }
    m_previewLayout = m_layout;
    m_generation->start(m_layout, data, QDateTime::currentDateTime());
}

void ReportDesigner::closeEvent(QCloseEvent *e)
{
    if (m_modified && m_allowSave) {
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

ReportDesigner *ShowReportDesigner(QWidget *parent, Database &db, Prompt &prompt, const QString &programDir,
                                   const ReportDesignerChoosers &choosers, const QString &layoutPath,
                                   const QString &caption, bool allowSave, bool allowDataSettings)
{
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
    auto *d = new ReportDesigner(db, prompt, programDir, choosers, parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    if (!path.isEmpty())
        d->setReport(layout, path);
    d->setAllowSave(allowSave);
    d->setAllowDataSettings(allowDataSettings);
    d->setWindowTitle(caption);
    d->showMaximized();
    return d;
}

void OpenReportDesigner(QWidget *parent, Database &db, Prompt &prompt, const QString &programDir,
                        const ReportDesignerChoosers &choosers, const QString &layoutPath, const QString &caption,
                        bool allowSave, bool allowDataSettings)
{
    ShowReportDesigner(parent, db, prompt, programDir, choosers, layoutPath, caption, allowSave, allowDataSettings);
}

} // namespace scada
