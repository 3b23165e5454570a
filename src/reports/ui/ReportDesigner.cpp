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

const char *const kBandCaptions[] = {"Title", "Header", "Detail", "Footer", "Group Header", "Group Footer", "Summary"};
const char *const kBandObjectNames[] = {"bandTitle",       "bandHeader",      "bandDetail", "bandFooter",
                                        "bandGroupHeader", "bandGroupFooter", "bandSummary"};
const char *const kElementCaptions[] = {
    "Label",           "DB Text",  "Date and time", "Page number", "Line",  "Filled rectangle",
    "Frame",           "Memo",     "Rich Text",     "Calculation", "Image", "Shape",
    "System Variable", "Variable", "Region"};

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
    panelScroll->setWidget(findChild<QWidget *>(QStringLiteral("PropertyPanel")));
    split->addWidget(panelScroll);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    panelScroll->setMaximumWidth(340);
    setCentralWidget(split);
    buildActions();
    newReport();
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
    for (ReportBand::Kind kind : ReportBandsInPrintOrder()) {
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
    bar->addAction(m_actRedo);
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
        const int band = m_session.selectedBand(), element = m_session.selectedElement();
        if (!m_choosers.imageFile || band < 0 || element < 0)
            return;
        m_choosers.imageFile(this, m_programDir, [this, band, element](const QString &path) {
            if (path.isEmpty() || band >= m_session.layout().bands.size() ||
                element >= m_session.layout().bands[band].elements.size())
                return;
            QFile f(path);
            QByteArray bytes;
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
            if (QImage::fromData(bytes).isNull()) {
                m_prompt.error(QStringLiteral("Not a picture: ") + path);
                return;
            }
            ReportElement e = m_session.layout().bands[band].elements[element];
            e.image = bytes;
            e.text.clear();
            changeElement(band, element, e);
        });
    });
}

void ReportDesigner::refreshProperties()
{
    m_refreshing = true;
    const bool onElement =
        m_session.selectedBand() >= 0 && m_session.selectedBand() < m_session.layout().bands.size() &&
        m_session.selectedElement() >= 0 &&
        m_session.selectedElement() < m_session.layout().bands[m_session.selectedBand()].elements.size();
    const bool onBand =
        !onElement && m_session.selectedBand() >= 0 && m_session.selectedBand() < m_session.layout().bands.size();
    const ReportElement e =
        onElement ? m_session.layout().bands[m_session.selectedBand()].elements[m_session.selectedElement()]
                  : ReportElement();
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
        m_propKind->setText(
            QString::fromLatin1(kBandCaptions[m_session.layout().bands[m_session.selectedBand()].kind]) +
            QStringLiteral(" band"));
        m_propBandHeight->setValue(m_session.layout().bands[m_session.selectedBand()].height);
    } else {
        m_propKind->setText(QStringLiteral("Page"));
        m_propPageWidth->setValue(m_session.layout().pageSize.width());
        m_propPageHeight->setValue(m_session.layout().pageSize.height());
        m_propMargin->setValue(m_session.layout().margin);
    }
    m_refreshing = false;
}

void ReportDesigner::applyProperty(const QString &tag)
{
    if (m_refreshing)
        return;
    const QString merge = tag + QStringLiteral(":%1:%2").arg(m_session.selectedBand()).arg(m_session.selectedElement());
    if (m_session.selectedBand() < 0 || m_session.selectedBand() >= m_session.layout().bands.size()) {
        if (m_session.changePage(QSizeF(m_propPageWidth->value(), m_propPageHeight->value()), m_propMargin->value(),
                                 merge))
            edited();
        return;
    }
    if (m_session.selectedElement() < 0 ||
        m_session.selectedElement() >= m_session.layout().bands[m_session.selectedBand()].elements.size()) {
        changeBandHeight(m_session.selectedBand(), m_propBandHeight->value(), merge);
        return;
    }
    ReportElement e = m_session.layout().bands[m_session.selectedBand()].elements[m_session.selectedElement()];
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
    changeElement(m_session.selectedBand(), m_session.selectedElement(), e, merge);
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
    const QString dir = m_session.fileName().isEmpty() ? QDir(m_programDir).filePath(QStringLiteral("Report"))
                                                       : QFileInfo(m_session.fileName()).absolutePath();
    QPointer<ReportDesigner> self(this);
    m_choosers.saveLayoutFile(this, dir, [self](const QString &chosen) {
        if (!self || chosen.isEmpty())
            return;
        QString path = chosen;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".rtm");
        try {
            self->writeTo(path);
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
    if (!m_dataDialog) {
        m_dataDialog = new ReportDataDialog(m_db, this);
        connect(m_dataDialog, &QDialog::accepted, this, [this] { setDataSettings(m_dataDialog->settings()); });
    }
    m_dataDialog->setSettings(m_session.layout().data);
    m_dataDialog->open();
}

void ReportDesigner::preview()
{
    ReportData data;
    try {
        data = LoadReportData(m_db, m_session.layout().data);
    } catch (const ScadaError &e) {
        m_prompt.error(e.message());
        return;
    }
    if (!m_generation) {
        m_generation = new ReportGeneration(m_timers, this);
        connect(m_generation, &ReportGeneration::finished, this, [this](bool cancelled) {
            if (!cancelled && showPages)
                showPages(m_previewLayout, m_generation->pages());
        });
        connect(m_generation, &ReportGeneration::busyChanged, m_actPreview, &QAction::setDisabled);
    }
    m_previewLayout = m_session.layout();
    m_generation->start(m_session.layout(), data, m_clock.now());
}

void ReportDesigner::closeEvent(QCloseEvent *e)
{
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
    d->setAttribute(Qt::WA_DeleteOnClose);
    if (!path.isEmpty())
        d->setReport(layout, path);
    d->setAllowSave(allowSave);
    d->setAllowDataSettings(allowDataSettings);
    d->setWindowTitle(caption);
    d->showMaximized();
    return d;
}

void OpenReportDesigner(QWidget *parent, Database &db, Prompt &prompt, TimerService &timers, const Clock &clock,
                        const QString &programDir, const ReportDesignerChoosers &choosers, const QString &layoutPath,
                        const QString &caption, bool allowSave, bool allowDataSettings)
{
    ShowReportDesigner(parent, db, prompt, timers, clock, programDir, choosers, layoutPath, caption, allowSave,
                       allowDataSettings);
}

} // namespace scada
