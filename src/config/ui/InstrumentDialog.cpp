/*
 * Edits an instrument view object: which instrument it shows, how that instrument looks, and which
 * point or block it is bound to. TDlgIoCompProperty hosts the object's instrument in a frame and
 * offers a kind toolbar while the object has none. It keeps two binding pages, "Link" (a point
 * grid over the YcTable) and "Block Link" (the blocks of the unit's program), hidden in
 * PageControl. "Property" opens a TInstrumentEditor on the instrument's settings and lends it the
 * page the kind uses. Calls run load(), then showing the dialog (which runs preselect() once),
 * then okClick() and store(), all sharing BindStation, BindUnit and BindPoint.
 */
#include "config/ui/InstrumentDialog.h"

#include "acquisition/BlockModel.h"
#include "acquisition/PointModelLoader.h"
#include "common/Colour.h"
#include "config/ui/ConfigWidgets.h"
#include "config/ui/EditorChoosers.h"
#include "config/ui/PointSelection.h"
#include "live/instruments/Instruments.h"
#include "pictures/InstrumentDrawing.h"
#include "platform/Prompt.h"
#include "store/DataModule.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace scada {

namespace {

// One toolbar button: the instrument kind it creates, its object name and its caption.
struct KindButton {
    int kind;
    const char *name;
    const char *caption;
};
// Kinds 8, 9 and 10 have no button, and CaptionOf() names them itself. The table's order is the
// toolbar's order.
constexpr KindButton kKindButtons[] = {
    {0, "tbSwitchRocker", "Switch Rocker"},
    {1, "tbSwitchRotary", "Switch Rotary"},
    {2, "tbAngularLogGauge", "Angular Log Gauge"},
    {3, "tbKnob", "Knob"},
    {4, "tbTank", "Tank"},
    {5, "tbSevenSegmentAnalog", "Seven Segment Analog"},
    {6, "tbOdometer", "Odometer"},
    {7, "tbThermometer", "Thermometer"},
    {11, "btreadblocks", "Analog Display"},
};

// A kind's button image: the instrument with its default look, drawn at its
// default size and scaled into the icon.
QIcon kindIcon(int kind)
{
    const QSize size = InstrumentSettings::DefaultSize(kind);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter lives in its own block so that drawing has finished before the image is
        // scaled into the icon.
        QPainter p(&img);
        DrawInstrument(p, InstrumentSettings::ForKind(kind), QRect(QPoint(0, 0), size));
    }
    return QIcon(QPixmap::fromImage(img.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Block types an instrument may show: timers, counters, the comparator.
bool suitableBlock(int type)
{
    switch (type) {
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 14:
    case 15:
    case 17:
        return true;
    default:
        return false;
    }
}

QComboBox *combo(const char *name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// A binding page of pages: its "Station" and "Controler" choices come first;
// the caller adds what they choose from.
QFormLayout *bindingPage(QTabWidget *pages, const char *name, const char *stationName, const char *unitName,
                         QWidget *&page, QComboBox *&station, QComboBox *&unit)
{
    // page, station and unit come back through the references so the caller can keep them as
    // members. The form is returned so the caller can add rows below.
    page = new QWidget(pages);
    page->setObjectName(QLatin1String(name));
    auto *form = new QFormLayout(page);
    station = combo(stationName, page);
    unit = combo(unitName, page);
    form->addRow(QStringLiteral("Station"), station);
    form->addRow(QStringLiteral("Controler"), unit);
    return form;
}

} // namespace

// ---- TInstrumentEditor ------------------------------------------------------

QString TInstrumentEditor::CaptionOf(int kind)
{
    // Kinds 8 to 10 get fixed captions, and the rest take their button's caption. For example 4
    // gives "Tank Editor" and 11 gives "Analog Display Editor"; a kind found in neither gives an
    // empty title.
    switch (kind) {
    case 8:
        return QStringLiteral("XY Plot Editor");
    case 9:
        return QStringLiteral("Led Bar Editor");
    case 10:
        return QStringLiteral("Led Round Editor");
    default:
        break;
    }
    for (const KindButton &b : kKindButtons)
        if (b.kind == kind)
            return QLatin1String(b.caption) + QStringLiteral(" Editor");
    return {};
}

TInstrumentEditor::TInstrumentEditor(int kind, const QVariantMap &settings, EditorChoosers &choosers, QWidget *parent)
    : QDialog(parent), m_choosers(choosers)
{
    setObjectName(QStringLiteral("TInstrumentEditor"));
    setWindowTitle(CaptionOf(kind));
    auto *layout = new QHBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("EditorPages"));
    auto *general = new QWidget(Pages);
    auto *form = new QFormLayout(general);
    MinBox = new QDoubleSpinBox(general);
    MinBox->setObjectName(QStringLiteral("MinBox"));
    MaxBox = new QDoubleSpinBox(general);
    MaxBox->setObjectName(QStringLiteral("MaxBox"));
    for (QDoubleSpinBox *b : {MinBox, MaxBox}) {
        b->setRange(-1e9, 1e9);
        b->setDecimals(3);
    }
    PrecisionBox = new QSpinBox(general);
    PrecisionBox->setObjectName(QStringLiteral("PrecisionBox"));
    PrecisionBox->setRange(0, 6);
    UnitsEdit = new QLineEdit(general);
    UnitsEdit->setObjectName(QStringLiteral("UnitsEdit"));
    TitleEdit = new QLineEdit(general);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    LabelsEdit = new QLineEdit(general);
    LabelsEdit->setObjectName(QStringLiteral("LabelsEdit"));
    ColorBtn = NamedButton(QStringLiteral("ColorBtn"), QStringLiteral("Background colour"), general);
    FontBtn = NamedButton(QStringLiteral("FontBtn"), QStringLiteral("Font"), general);
    form->addRow(QStringLiteral("Minimum"), MinBox);
    form->addRow(QStringLiteral("Maximum"), MaxBox);
    form->addRow(QStringLiteral("Precision"), PrecisionBox);
    form->addRow(QStringLiteral("Units"), UnitsEdit);
    form->addRow(QStringLiteral("Title"), TitleEdit);
    form->addRow(QStringLiteral("Labels"), LabelsEdit);
    form->addRow(ColorBtn);
    form->addRow(FontBtn);
    Pages->addTab(general, QStringLiteral("General"));
    layout->addWidget(Pages, 1);
    auto *right = new QVBoxLayout;
    Preview = CreateInstrument(kind, this);
    Preview->setObjectName(QStringLiteral("Preview"));
    // The preview takes the settings first, and the boxes below are filled from its result, so
    // they show what the instrument actually uses.
    Preview->ApplySettings(settings);
    Preview->setFixedSize(160, 160);
    right->addWidget(Preview);
    right->addStretch();
    OkBtn = NamedButton(QStringLiteral("OkBtn"), QStringLiteral("OK"), this);
    auto *cancel = NamedButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), this);
    right->addWidget(OkBtn);
    right->addWidget(cancel);
    layout->addLayout(right);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The boxes are filled before any signal is connected, so these setValue and setText calls do
    // not run refreshPreview.
    const InstrumentSettings &s = Preview->Current();
    MinBox->setValue(s.PositionMin);
    MaxBox->setValue(s.PositionMax);
    PrecisionBox->setValue(s.Precision);
    UnitsEdit->setText(s.UnitsText);
    TitleEdit->setText(Preview->LookText(QStringLiteral("Title"), {}));
    LabelsEdit->setText(Preview->LookText(QStringLiteral("Labels"), {}));
    for (QDoubleSpinBox *b : {MinBox, MaxBox})
        connect(b, &QDoubleSpinBox::valueChanged, this, &TInstrumentEditor::refreshPreview);
    connect(PrecisionBox, &QSpinBox::valueChanged, this, &TInstrumentEditor::refreshPreview);
    for (QLineEdit *e : {UnitsEdit, TitleEdit, LabelsEdit})
        connect(e, &QLineEdit::textChanged, this, &TInstrumentEditor::refreshPreview);
    connect(ColorBtn, &QPushButton::clicked, this, [this] {
        // The background colour is read from the preview's look (white when unset) and converted
        // to the chooser's 0x00BBGGRR form. A cancelled chooser changes nothing.
        const uint32_t now = fromQColor(Preview->LookColor(QStringLiteral("BackGroundColor"), Qt::white));
        if (auto c = m_choosers.chooseColor(this, now))
            Preview->SetLook(QStringLiteral("BackGroundColor"), uint(*c));
    });
    connect(FontBtn, &QPushButton::clicked, this, [this] {
        // Only the font name is seeded from the preview; the other fields start from FontAttrs
        // defaults. All four chosen values are written back to the look.
        FontAttrs f;
        f.FontName = Preview->LookText(QStringLiteral("FontName"), f.FontName);
        if (auto chosen = m_choosers.chooseFont(this, f)) {
            Preview->SetLook(QStringLiteral("FontName"), chosen->FontName);
            Preview->SetLook(QStringLiteral("FontSize"), chosen->FontSize);
            Preview->SetLook(QStringLiteral("FontStyle"), chosen->FontStyle);
            Preview->SetLook(QStringLiteral("FontColor"), uint(chosen->FontColor));
        }
    });
}

void TInstrumentEditor::refreshPreview()
{
    // Every change pushes all six fields, so the preview always matches the boxes as a whole.
    Preview->setPositionMin(MinBox->value());
    Preview->setPositionMax(MaxBox->value());
    Preview->setPrecision(PrecisionBox->value());
    Preview->setUnitsText(UnitsEdit->text());
    Preview->SetLook(QStringLiteral("Title"), TitleEdit->text());
    Preview->SetLook(QStringLiteral("Labels"), LabelsEdit->text());
}

QVariantMap TInstrumentEditor::Settings() const
{
    // The result also carries the colour and font set on the preview, not only the boxes' fields.
    return Preview->Settings();
}

// ---- TDlgIoCompProperty -----------------------------------------------------

TDlgIoCompProperty::TDlgIoCompProperty(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TDlgIoCompProperty"));
    setWindowTitle(QStringLiteral("Instrument"));
    // no close box: "OK" is the only way out
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(560, 480);
    ToolBar = new QWidget(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    auto *tools = new QHBoxLayout(ToolBar);
    tools->setContentsMargins(0, 0, 0, 0);
    for (const KindButton &k : kKindButtons) {
        auto *b = new QToolButton(ToolBar);
        b->setObjectName(QLatin1String(k.name));
        b->setText(QString::number(k.kind));
        b->setIcon(kindIcon(k.kind));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setToolTip(QLatin1String(k.caption));
        // The kind travels in the "tag" property, which the click handler reads back to choose it.
        b->setProperty("tag", k.kind);
        tools->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] { chooseKind(b->property("tag").toInt()); });
    }
    // The dialog places its parts by fixed geometry within its 560 x 480 size.
    ToolBar->setGeometry(8, 8, 540, 40);
    InstrumentFrame = new QFrame(this);
    InstrumentFrame->setObjectName(QStringLiteral("InstrumentFrame"));
    InstrumentFrame->setFrameShape(QFrame::Box);
    InstrumentFrame->setGeometry(16, 56, 420, 400);
    btProperty = NamedButton(QStringLiteral("btProperty"), QStringLiteral("Property"), this);
    btProperty->setGeometry(450, 56, 100, 28);
    OKBtn = NamedButton(QStringLiteral("OKBtn"), QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    OKBtn->setGeometry(450, 420, 100, 28);
    connect(btProperty, &QPushButton::clicked, this, &TDlgIoCompProperty::propertyClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDlgIoCompProperty::okClick);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // PageControl is never shown; it only owns the binding pages while no editor has borrowed
    // them.
    PageControl->hide();
    QFormLayout *lf =
        bindingPage(PageControl, "TabSheetLink", "LinkStation", "LinkUnit", TabSheetLink, LinkStation, LinkUnit);
    LinkGrid = new QTableView(TabSheetLink);
    LinkGrid->setObjectName(QStringLiteral("LinkGrid"));
    LinkGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LinkGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    LinkGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lf->addRow(LinkGrid);
    PageControl->addTab(TabSheetLink, QStringLiteral("Link"));
    QFormLayout *bf =
        bindingPage(PageControl, "TabSheetBlock", "BlockStation", "BlockUnit", TabSheetBlock, BlockStation, BlockUnit);
    BlockList = new QListWidget(TabSheetBlock);
    BlockList->setObjectName(QStringLiteral("BlockList"));
    bf->addRow(QStringLiteral("Block"), BlockList);
    PageControl->addTab(TabSheetBlock, QStringLiteral("Block Link"));

    m_link = new PointSelection(*ctx.data, LinkStation, LinkUnit, ctx.data->YcTable, LinkGrid, this);
    m_link->setGridFields({"Station", "OffIndex", "FtuName", "Point", "Property"}, {"", "", "Controler", "", ""});
    // The block selection has no table and no grid: only its station and unit boxes are used, and
    // the blocks come from m_blocks.
    m_block = new PointSelection(*ctx.data, BlockStation, BlockUnit, nullptr, nullptr, this);
    // Choosing a unit on the link page binds to that unit and resets the point to 1; clicking a
    // grid row then sets the point.
    connect(m_link, &PointSelection::unitChosen, this, [this] {
        BindStation = m_link->station;
        BindUnit = m_link->unit;
        BindPoint = 1;
    });
    connect(m_link, &PointSelection::rowClicked, this, [this] { BindPoint = m_link->point; });
    connect(m_block, &PointSelection::unitChosen, this, [this] {
        // The block list is refilled on every unit choice, also for kind 9.
        fillBlocks();
        if (Kind == 9) // the LED bar keeps its binding; the block goes to its Tag
            return;
        BindStation = m_block->station;
        BindUnit = m_block->unit;
        BindPoint = 1;
        // Other kinds bind to the unit and start on its first block, matching BindPoint = 1.
        if (BlockList->count() > 0)
            BlockList->setCurrentRow(0);
    });
    connect(BlockList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = BlockList->row(item);
        // Rows are 0-based and blocks 1-based, so clicking the third row gives 3. The warning is
        // advisory: the point is kept even for a block an instrument cannot show.
        const int u = m_block->unit - 1;
        if (Kind == 9) {
            // For the LED bar the click only remembers the block, and okClick() stores it as the
            // instrument's Tag.
            m_tagChoice = row + 1;
            return;
        }
        BindPoint = row + 1;
        if (u >= 0 && size_t(u) < m_blocks.size() && size_t(row) < m_blocks[size_t(u)].size() &&
            !suitableBlock(m_blocks[size_t(u)][size_t(row)].type))
            m_ctx.prompt->warning(QStringLiteral("Not a Analog Block or Timer Block or Counter Block!"));
    });

    // the dialog's own copy of the programs; a damaged file reads as none
    try {
        // m_blocks holds one block list per unit, indexed by unit number minus one.
        m_blocks = LoadBlocksFile(ctx.programDir, 0);
    } catch (const std::exception &) {
        m_blocks.clear();
    }
}

TDlgIoCompProperty::~TDlgIoCompProperty() = default;

void TDlgIoCompProperty::fillBlocks()
{
    BlockList->clear();
    const int u = m_block->unit - 1;
    // An empty unit name, or a unit beyond the loaded programs, leaves the list empty. Example:
    // unit 2 lists m_blocks[1] as "B1 [...]", "B2 [...]" and so on.
    if (m_block->unitName().isEmpty() || u < 0 || size_t(u) >= m_blocks.size())
        return;
    const TBlocks &list = m_blocks[size_t(u)];
    for (size_t i = 0; i < list.size(); ++i)
        BlockList->addItem(QStringLiteral("B%1 [%2]").arg(i + 1).arg(BlockTypeName(list[i].type)));
}

void TDlgIoCompProperty::load(const TfrIoCompView &obj)
{
    BindStation = obj.BindStation;
    BindUnit = obj.BindUnit;
    BindPoint = obj.BindPoint;
    ObjWidth = obj.Width;
    ObjHeight = obj.Height;
    // Any instrument from an earlier load is destroyed first. Kind changes only when the object
    // has an instrument; otherwise it keeps its old value until preselect() picks kind 0.
    delete Instrument;
    Instrument = nullptr;
    if (obj.HasInstrument) {
        Kind = obj.InstrumentKind;
        Instrument = CreateInstrument(obj, InstrumentFrame);
        if (Instrument) {
            Instrument->move(16, 56);
            Instrument->show();
        }
    }
    // Clearing m_prepared makes the next show run preselect() again for this object.
    m_prepared = false;
}

void TDlgIoCompProperty::chooseKind(int kind)
{
    // The old instrument is destroyed before its replacement exists. If creation fails, Instrument
    // stays null and store() writes no instrument settings.
    delete Instrument;
    Kind = kind;
    Instrument = CreateInstrument(kind, InstrumentFrame);
    if (!Instrument)
        return;
    const int fw = InstrumentFrame->width(), fh = InstrumentFrame->height();
    // Worked case with the 420 x 400 frame: a 500 x 100 object gets 400 x 100 (too wide, so the
    // frame width less 20). A 0 x 0 object gets 1 x 1.
    const int w = ObjWidth < fw ? ObjWidth : fw - 20;
    const int h = ObjHeight < fh ? ObjHeight : fh - 60;
    Instrument->resize(qMax(1, w), qMax(1, h));
    Instrument->move(16, 56);
    Instrument->show();
    // Before preselect() has run, preselect() fills the block page instead.
    if (m_prepared && BlockKind(kind))
        refreshBlockPage();
}

void TDlgIoCompProperty::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // preselect() runs on the first show after each load(), not on later shows.
    if (!m_prepared)
        preselect();
}

void TDlgIoCompProperty::preselect()
{
    m_prepared = true;
    // the kind is fixed once the object has an instrument
    ToolBar->setEnabled(!Instrument);
    if (!Instrument)
        chooseKind(0);
    // The binding is saved first because the selections' unitChosen handlers rewrite it (point
    // back to 1). It is restored at the end, so the loaded binding survives preselection.
    const int s = BindStation, u = BindUnit, p = BindPoint;
    if (BlockKind(Kind)) {
        // Block kinds show the link page with no row selected and select the bound block on the
        // block page.
        m_link->showUnselected(s, u, p);
        refreshBlockPage();
    } else {
        // a grid without the point's row stands on no row: "OK" then keeps
        // the number instead of rebinding to the first row
        m_link->show(s, u, p);
        m_block->showUnselected(s, u, p);
        if (Kind == 9) {
            // For the LED bar the block page also shows the bound unit and selects the block
            // stored as the instrument's 1-based Tag.
            m_block->show(s, u, p);
            fillBlocks();
            const int tag = Instrument ? Instrument->Tag() : 0;
            if (tag >= 1 && tag <= BlockList->count())
                BlockList->setCurrentRow(tag - 1);
        }
    }
    BindStation = s;
    BindUnit = u;
    BindPoint = p;
}

void TDlgIoCompProperty::refreshBlockPage()
{
    m_block->show(BindStation, BindUnit, BindPoint);
    fillBlocks();
    // BindPoint is 1-based: point 3 selects the third row, and a point beyond the list selects
    // nothing.
    if (BindPoint >= 1 && BindPoint <= BlockList->count())
        BlockList->setCurrentRow(BindPoint - 1);
}

void TDlgIoCompProperty::propertyClick()
{
    // The previous editor is destroyed first; its borrowed page went back to PageControl when it
    // closed.
    delete Editor;
    QVariantMap settings = Instrument ? Instrument->Settings() : QVariantMap();
    Editor = new TInstrumentEditor(Kind, settings, *m_ctx.choosers, this);
    QWidget *page = BlockKind(Kind) ? TabSheetBlock : TabSheetLink;
    const QString title = BlockKind(Kind) ? QStringLiteral("Block Link") : QStringLiteral("Link");
    if (BlockKind(Kind))
        refreshBlockPage();
    // addTab moves the page into the editor, so the editor shows the same widgets and selections
    // the dialog uses.
    const int at = Editor->Pages->addTab(page, title);
    Editor->Pages->setCurrentIndex(at);
    if (Editor->exec() == QDialog::Accepted && Instrument) {
        // The instrument keeps its size in the frame, whatever the applied settings hold.
        const QSize size = Instrument->size();
        Instrument->ApplySettings(Editor->Settings());
        Instrument->resize(size);
    }
    // the binding pages go back into the dialog
    if (Editor) {
        // Adding the binding pages to PageControl takes the borrowed one out of the editor, so it
        // is not destroyed when the next "Property" deletes the editor.
        PageControl->addTab(TabSheetLink, QStringLiteral("Link"));
        PageControl->addTab(TabSheetBlock, QStringLiteral("Block Link"));
    }
}

void TDlgIoCompProperty::okClick()
{
    switch (Kind) {
    case 3: {
        // The knob takes its point from the selected block row.
        const int row = BlockList->currentRow();
        if (row >= 0) // no block selected: the number stays
            BindPoint = row + 1;
        break;
    }
    // The analog display keeps the binding set by the block page's unit choice and clicks.
    case 11:
        break;
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7: {
        // the row the grid stands on; without one the number stays (1 after
        // a unit was chosen)
        const int off = m_link->currentOffIndex();
        if (off > 0)
            BindPoint = off;
        break;
    }
    default:
        break;
    }
    // The tag is set only after a block was clicked; otherwise the instrument's Tag stays.
    if (Kind == 9 && Instrument && m_tagChoice > 0)
        Instrument->setTag(m_tagChoice);
    accept();
}

void TDlgIoCompProperty::store(TfrIoCompView &obj) const
{
    // The binding and the kind are written even when there is no instrument.
    obj.BindStation = uint16_t(BindStation);
    obj.BindUnit = uint16_t(BindUnit);
    obj.BindPoint = uint16_t(BindPoint);
    obj.InstrumentKind = uint16_t(Kind);
    if (!Instrument)
        return;
    obj.HasInstrument = true;
    QVariantMap s = Instrument->Settings();
    // The object's own Width and Height are saved into the instrument's settings under these keys.
    s.insert(QStringLiteral("Width"), obj.Width);
    s.insert(QStringLiteral("Height"), obj.Height);
    obj.Instrument = s;
}

} // namespace scada
