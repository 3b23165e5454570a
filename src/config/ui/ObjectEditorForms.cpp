/*
 * Dialogs that edit one picture object each (text or analog, digital, hot spot, pulse, unit), plus
 * the table that maps each object type code to its editor. Each dialog copies the object's fields
 * into its widgets in load, and store copies them back after "Ok". Where an object is bound to a
 * point, a PointSelection ties a station list, a unit list and a read-only grid over one data
 * table, and storeBinding reads the chosen station, unit and point from it. RegisterConfigEditors
 * keeps one text form alive between edits, builds the other forms afresh for each edit, and lets
 * the picture-file editor replace the object's metafile only when a file is confirmed.
 */
#include "config/ui/ObjectEditorForms.h"

#include "common/Colour.h"
#include "config/ui/ConfigWidgets.h"
#include "config/ui/EditorChoosers.h"
#include "config/ui/InstrumentDialog.h"
#include "config/ui/OneUseEditor.h"
#include "config/ui/PointSelection.h"
#include "config/ui/SymbolSelectDialog.h"
#include "designer/ObjectEditors.h"
#include "platform/Prompt.h"
#include "store/DataModule.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace scada {

namespace {

QComboBox *namedCombo(const char *name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// The grid is read-only and selects whole rows, one at a time, so a click always stands for
// exactly one point row.
QTableView *pointGrid(QWidget *parent)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QStringLiteral("Grid"));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Wide enough for the point names: columns fit their contents.
    v->setMinimumWidth(480);
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// The "Link" page: station and unit lists above the grid.
QWidget *linkPage(QComboBox *&stations, QComboBox *&units, QTableView *&grid, const QString &unitLabel, QWidget *parent)
{
    // The three reference parameters receive the new widgets so the caller can hand them to a
    // PointSelection; the page is their parent.
    auto *page = new QWidget(parent);
    auto *form = new QFormLayout(page);
    stations = namedCombo("StationBox", page);
    units = namedCombo("UnitBox", page);
    form->addRow(QStringLiteral("Station"), stations);
    form->addRow(unitLabel, units);
    grid = pointGrid(page);
    form->addRow(grid);
    return page;
}

// Ok is the default button and accepts, Cancel rejects; a form that must check or build data first
// disconnects Ok from accept and connects its own handler, as TfrEditorForm does.
void okCancel(QDialog *dlg, QBoxLayout *layout, QPushButton *&ok, QPushButton *&cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    ok = NamedButton(QStringLiteral("OkBtn"), QStringLiteral("Ok"), dlg);
    cancel = NamedButton(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), dlg);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}

// Shape 1 draws a square and any other value a circle, inset inside a transparent pixmap: with
// size 32 the figure fills a 27 by 27 rectangle at (2,2).
QIcon shapeIcon(uint8_t shape, uint32_t colour, int size = 32)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(toQColor(colour));
    const QRect r(2, 2, size - 5, size - 5);
    if (shape == 1)
        p.drawRect(r);
    else
        p.drawEllipse(r);
    return QIcon(pm);
}

// The raw colour is also kept in the button's dynamic "colour" property, next to the painted
// background.
void paintButton(QPushButton *b, uint32_t colour)
{
    b->setStyleSheet(QStringLiteral("background-color: %1").arg(toQColor(colour).name()));
    b->setProperty("colour", uint(colour));
}

// Every table in the list must be non-null; they are closed in the order given.
void closeAll(std::initializer_list<DataTable *> tables)
{
    for (DataTable *t : tables)
        t->close();
}

// The station, unit and point numbers the selection stands on.
void storeBinding(TfrView &obj, const PointSelection &s)
{
    // The numbers are narrowed to the object's 16-bit fields.
    obj.BindStation = uint16_t(s.station);
    obj.BindUnit = uint16_t(s.unit);
    obj.BindPoint = uint16_t(s.point);
}

} // namespace

// ---- TfrEditorForm ---------------------------------------------------------

TfrEditorForm::TfrEditorForm(const EditorContext &ctx, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrEditorForm"));
    setWindowTitle(QStringLiteral("Text or Analog"));
    auto *layout = new QVBoxLayout(this);
    Input = new QPlainTextEdit(this);
    Input->setObjectName(QStringLiteral("Input"));
    layout->addWidget(new QLabel(QStringLiteral("Input"), this));
    layout->addWidget(Input);
    KindBox = namedCombo("KindBox", this);
    KindBox->addItems({QStringLiteral("Text "), QStringLiteral("Analog")});
    layout->addWidget(KindBox);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The Link page is built with "Qel" as the label of its unit list.
    Pages->addTab(linkPage(StationBox, UnitBox, Grid, QStringLiteral("Qel"), Pages), QStringLiteral("Link"));
    layout->addWidget(Pages);
    okCancel(this, layout, OkBtn, CancelBtn);
    // okCancel wired Ok straight to accept; rewiring it to okClick lets the lines be built from
    // the text before the dialog closes.
    disconnect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(OkBtn, &QPushButton::clicked, this, &TfrEditorForm::okClick);
    // The filter turns Ctrl+Enter and Escape inside the text box into Ok and Cancel (see
    // eventFilter).
    Input->installEventFilter(this);
    // The selection works over YcTable; the grid shows these six fields with the titles paired by
    // position.
    selection = new PointSelection(*ctx.data, StationBox, UnitBox, ctx.data->YcTable, Grid, this);
    selection->setGridFields({"OffIndex", "Station", "FtuName", "Point", "Property", "Quotiety"},
                             {"Index", "", "Qel", "", "", ""});
    // A row click keeps the row's point name, cut to 12 characters, and marks that a row was
    // clicked; okClick uses both only for the Analog kind.
    connect(selection, &PointSelection::rowClicked, this, [this](const QVariantMap &row) {
        rememberedPoint = row.value(QStringLiteral("Point")).toString().left(12);
        m_rowClicked = true;
    });
    connect(KindBox, &QComboBox::currentIndexChanged, this, &TfrEditorForm::kindChanged);
    // Whenever the dialog finishes, by Ok or Cancel, the main, unit and YcTable tables are closed;
    // the context is captured by value, so the lambda does not depend on the form's own copy.
    connect(this, &QDialog::finished, this, [ctx] {
        closeAll({ctx.data->MainTable, ctx.data->FtuTable, ctx.data->YcTable});
    });
}

void TfrEditorForm::load(const TfrMemoView &obj)
{
    // The lines are joined with newlines here and split on newlines again in okClick.
    Input->setPlainText(obj.Lines.join(QLatin1Char('\n')));
    // LampMode 1 selects the Analog entry; every other value shows as Text.
    KindBox->setCurrentIndex(obj.LampMode == 1 ? 1 : 0);
    // Called directly because the reused form may already stand on that index, and then no
    // currentIndexChanged signal would update the pages.
    kindChanged();
    // the remembered name starts as this object's own first line, so an
    // earlier object's point never lands in this one
    rememberedPoint = obj.Lines.value(0);
    m_rowClicked = false;
    // none preselected: the page opens on an empty choice
    selection->showUnselected(obj.BindStation, obj.BindUnit, obj.BindPoint);
}

bool TfrEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // in the text box Ctrl+Enter acts as "Ok" and Escape as "Cancel"
    if (watched == Input && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            okClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    // All other events take the normal path.
    return QDialog::eventFilter(watched, event);
}

void TfrEditorForm::kindChanged()
{
    // The Link page is visible only for the Analog kind (index 1).
    Pages->setVisible(KindBox->currentIndex() == 1);
}

void TfrEditorForm::okClick()
{
    // Splitting an empty text yields one empty string, so empty input is turned into an empty list
    // just below.
    m_lines = Input->toPlainText().split(QLatin1Char('\n'));
    if (Input->toPlainText().isEmpty())
        m_lines = QStringList();
    // The Analog kind needs a first line for the point name: empty input becomes one empty line,
    // which a clicked row's name then replaces; without a click the typed first line stays.
    if (KindBox->currentIndex() == 1) {
        if (m_lines.isEmpty())
            m_lines << QString();
        if (m_rowClicked)
            m_lines[0] = rememberedPoint;
    }
    accept();
}

void TfrEditorForm::store(TfrMemoView &obj) const
{
    // The binding is written for either kind; the lines come from the last okClick, so store is
    // only meaningful after the dialog was accepted.
    obj.LampMode = KindBox->currentIndex() == 1 ? 1 : 0;
    storeBinding(obj, *selection);
    obj.Lines = m_lines;
}

// ---- TFormYxEditor ---------------------------------------------------------

TFormYxEditor::TFormYxEditor(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TFormYxEditor"));
    setWindowTitle(QStringLiteral("Design Digital"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->addTab(linkPage(StationBox, UnitBox, Grid, QStringLiteral("Unit"), pages), QStringLiteral("Link"));
    auto *type = new QWidget(pages);
    auto *typeRow = new QHBoxLayout(type);
    auto *shapes = new QGroupBox(QStringLiteral("ShapeType"), type);
    auto *sl = new QGridLayout(shapes);
    RectShape = new QToolButton(shapes);
    RectShape->setObjectName(QStringLiteral("RectShape"));
    CircleShape = new QToolButton(shapes);
    CircleShape->setObjectName(QStringLiteral("CircleShape"));
    RectShape->setIcon(shapeIcon(1, 0xC0C0C0));
    CircleShape->setIcon(shapeIcon(2, 0xC0C0C0));
    RectRadio = new QRadioButton(shapes);
    RectRadio->setObjectName(QStringLiteral("RectRadio"));
    CircleRadio = new QRadioButton(shapes);
    CircleRadio->setObjectName(QStringLiteral("CircleRadio"));
    RectRadio->setAutoExclusive(false); // the editor keeps them exclusive itself
    CircleRadio->setAutoExclusive(false);
    sl->addWidget(RectShape, 0, 0);
    sl->addWidget(RectRadio, 1, 0);
    sl->addWidget(CircleShape, 0, 1);
    sl->addWidget(CircleRadio, 1, 1);
    auto *colours = new QGroupBox(QStringLiteral("Color"), type);
    auto *cl = new QVBoxLayout(colours);
    OnColorBtn = NamedButton(QStringLiteral("OnColorBtn"), QStringLiteral("OnColor   "), colours);
    OffColorBtn = NamedButton(QStringLiteral("OffColorBtn"), QStringLiteral("OffColor    "), colours);
    cl->addWidget(OnColorBtn);
    cl->addWidget(OffColorBtn);
    typeRow->addWidget(shapes);
    typeRow->addWidget(colours);
    pages->addTab(type, QStringLiteral("Type"));
    layout->addWidget(pages);
    okCancel(this, layout, OkBtn, CancelBtn);

    // The picture buttons and the radio buttons both go through pick, which keeps the radios
    // exclusive by hand and redraws the colour swatches in the newly chosen shape.
    auto pick = [this](uint8_t shape) {
        m_shape = shape;
        RectRadio->setChecked(shape == 1);
        CircleRadio->setChecked(shape == 2);
        paintSwatches();
    };
    connect(RectShape, &QToolButton::clicked, this, [pick] { pick(1); });
    connect(RectRadio, &QRadioButton::clicked, this, [pick] { pick(1); });
    connect(CircleShape, &QToolButton::clicked, this, [pick] { pick(2); });
    connect(CircleRadio, &QRadioButton::clicked, this, [pick] { pick(2); });
    connect(OnColorBtn, &QPushButton::clicked, this, [this] {
        if (auto c = m_ctx.choosers->chooseColor(this, 0x0000FF)) { // preset red
            onColor = *c;
            paintSwatches();
        }
    });
    connect(OffColorBtn, &QPushButton::clicked, this, [this] {
        if (auto c = m_ctx.choosers->chooseColor(this, 0xC0C0C0)) { // preset silver
            offColor = *c;
            paintSwatches();
        }
    });
    // The selection works over YxTable with five grid fields.
    selection = new PointSelection(*ctx.data, StationBox, UnitBox, ctx.data->YxTable, Grid, this);
    selection->setGridFields({"Index", "Station", "FtuName", "Point", "Property"}, {"", "", "Name", "", ""});
}

void TFormYxEditor::paintSwatches()
{
    // Every shape other than 1 is drawn as a circle, so a loaded unknown shape still shows
    // circular swatches.
    const uint8_t shown = m_shape == 1 ? 1 : 2;
    OnColorBtn->setIcon(shapeIcon(shown, onColor));
    OffColorBtn->setIcon(shapeIcon(shown, offColor));
    OnColorBtn->setProperty("colour", uint(onColor));
    OffColorBtn->setProperty("colour", uint(offColor));
}

void TFormYxEditor::load(const TfrYxView &obj)
{
    // show preselects the stored station, unit and point, where the text and pulse editors use
    // showUnselected.
    selection->show(obj.BindStation, obj.BindUnit, obj.BindPoint);
    m_shape = obj.Shape;
    // a shape other than 1 or 2 leaves both buttons unchecked
    RectRadio->setChecked(obj.Shape == 1);
    CircleRadio->setChecked(obj.Shape == 2);
    onColor = obj.OnColor;
    offColor = obj.OffColor;
    paintSwatches();
}

void TFormYxEditor::store(TfrYxView &obj) const
{
    storeBinding(obj, *selection);
    // With neither radio checked, which happens when an unknown loaded shape was left untouched,
    // the object keeps its own shape value.
    if (RectRadio->isChecked())
        obj.Shape = 1;
    else if (CircleRadio->isChecked())
        obj.Shape = 2;
    obj.OnColor = onColor;
    obj.OffColor = offColor;
}

// ---- TFormHotEditor --------------------------------------------------------

TFormHotEditor::TFormHotEditor(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TFormHotEditor"));
    setWindowTitle(QStringLiteral("Design Hot"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    PathEdit = new QLineEdit(this);
    PathEdit->setObjectName(QStringLiteral("PathEdit"));
    form->addRow(QStringLiteral("Name"), NameEdit);
    form->addRow(QStringLiteral("Path"), PathEdit);
    auto *fileRow = new QHBoxLayout;
    // The flat file button shows the chosen picture name and opens the same file choice as the
    // "..." button.
    FileLabel = NamedButton(QStringLiteral("FileLabel"), QStringLiteral("Load..."), this);
    FileLabel->setFlat(true);
    BrowseBtn = NamedButton(QStringLiteral("BrowseBtn"), QStringLiteral("..."), this);
    fileRow->addWidget(FileLabel, 1);
    fileRow->addWidget(BrowseBtn);
    form->addRow(fileRow);
    layout->addLayout(form);
    FontPanel = NamedButton(QStringLiteral("FontPanel"), QStringLiteral("Font"), this);
    layout->addWidget(FontPanel);
    okCancel(this, layout, OkBtn, CancelBtn);
    connect(FileLabel, &QPushButton::clicked, this, &TFormHotEditor::chooseFile);
    connect(BrowseBtn, &QPushButton::clicked, this, &TFormHotEditor::chooseFile);
    // The font chooser starts from the current font; a returned font is also applied to the name
    // box as a preview.
    connect(FontPanel, &QPushButton::clicked, this, [this] {
        if (auto f = m_ctx.choosers->chooseFont(this, font)) {
            font = *f;
            NameEdit->setFont(font.toQFont());
        }
    });
}

void TFormHotEditor::load(const TfrHotView &obj)
{
    // The first line is the name and the second the path; a missing line gives an empty string.
    NameEdit->setText(obj.Lines.value(0));
    PathEdit->setText(obj.Lines.value(1));
    // With clNone the name box keeps its default background.
    if (obj.BackColor != clNone)
        NameEdit->setStyleSheet(QStringLiteral("background-color: %1").arg(toQColor(obj.BackColor).name()));
    FileLabel->setText(obj.TargetPicture.isEmpty() ? QStringLiteral("Load...") : obj.TargetPicture);
    font = obj.Font;
    NameEdit->setFont(font.toQFont());
    // An empty chosen file makes store keep the object's own picture link.
    m_chosenFile.clear();
}

void TFormHotEditor::chooseFile()
{
    const QString file = m_ctx.choosers->chooseOpenFile(this, QStringLiteral(" (*.pic)|*.pic"));
    // An empty result leaves the labels and the chosen file as they were.
    if (file.isEmpty())
        return;
    // the picture must lie in the program's own folder; compared as
    // canonical paths, letter case included (another case is another folder)
    const QFileInfo fi(file);
    // The folder is resolved to its canonical path, which is empty when it cannot be resolved; a
    // file in a subfolder of the program folder does not match and is refused.
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    const QString program = QDir(m_ctx.programDir).canonicalPath();
    if (folder.isEmpty() || folder != program) {
        m_ctx.prompt->error(QStringLiteral("The path of the picture is error!"));
        return;
    }
    // Only the file name is kept, since its folder is known to be the program's.
    m_chosenFile = fi.fileName();
    FileLabel->setText(m_chosenFile);
    PathEdit->setText(QDir::toNativeSeparators(fi.absolutePath()));
}

void TFormHotEditor::store(TfrHotView &obj) const
{
    // without a chosen file the link stays as it was
    if (!m_chosenFile.isEmpty())
        obj.TargetPicture = m_chosenFile;
    obj.Font = font;
    // The lines are rewritten as exactly two, name then path, whatever the object held before.
    obj.Lines = QStringList{NameEdit->text(), PathEdit->text()};
}

// ---- TFormYmEditor ---------------------------------------------------------

TFormYmEditor::TFormYmEditor(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TFormYmEditor"));
    setWindowTitle(QStringLiteral("Design Ym"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->addTab(linkPage(StationBox, UnitBox, Grid, QStringLiteral("Smart"), pages), QStringLiteral("Link"));
    auto *shape = new QWidget(pages);
    auto *shapeRow = new QHBoxLayout(shape);
    // Four checkable, auto-exclusive buttons: even positions draw a square and odd ones a circle,
    // the first two in one colour and the last two in another; a click stores the position 0 to 3
    // in m_style.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(shape);
        b->setObjectName(QStringLiteral("Style%1").arg(i + 1));
        b->setText(QString::number(i + 1));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIcon(shapeIcon(i % 2 ? 2 : 1, i < 2 ? 0x00FF00 : 0x0000FF));
        shapeRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { m_style = i; });
        Styles[i] = b;
    }
    pages->addTab(shape, QStringLiteral("Shape"));
    auto *option = new QWidget(pages);
    auto *of = new QFormLayout(option);
    FormatBox = namedCombo("FormatBox", option);
    // The position of the chosen format is what store writes into ReservedFlag.
    FormatBox->addItems({"123", "123.1", "123.12", "123.10", "123.123", "123.100"});
    of->addRow(QStringLiteral("Format"), FormatBox);
    FontBtn = NamedButton(QStringLiteral("FontBtn"), QStringLiteral("FONT"), option);
    of->addRow(QStringLiteral("Font"), FontBtn);
    pages->addTab(option, QStringLiteral("Option"));
    layout->addWidget(pages);
    okCancel(this, layout, OkBtn, CancelBtn);
    connect(FontBtn, &QPushButton::clicked, this, [this] {
        if (auto f = m_ctx.choosers->chooseFont(this, font))
            font = *f;
    });
    selection = new PointSelection(*ctx.data, StationBox, UnitBox, ctx.data->YmTable, Grid, this);
    selection->setGridFields({"Index", "OffIndex", "Station", "FtuName", "Point", "Property"},
                             {"", "", "", "Smart", "", ""});
    // A row click replaces the point name that store writes as the object's only line.
    connect(selection, &PointSelection::rowClicked, this,
            [this](const QVariantMap &row) { pointName = row.value(QStringLiteral("Point")).toString(); });
}

void TFormYmEditor::load(const TfrYmView &obj)
{
    // none preselected on the station list
    selection->showUnselected(obj.BindStation, obj.BindUnit, obj.BindPoint);
    font = obj.Font;
    pointName = obj.Lines.value(0);
    // Stored values out of range are clamped: a LampShape of 7 checks the fourth button (index 3).
    m_style = qBound(0, int(obj.LampShape), 3);
    Styles[m_style]->setChecked(true);
    // Clamped to 0..5, the six format entries.
    FormatBox->setCurrentIndex(qBound(0, int(obj.ReservedFlag), 5));
}

void TFormYmEditor::store(TfrYmView &obj) const
{
    obj.Font = font;
    obj.LampShape = uint8_t(m_style);
    obj.ReservedFlag = uint8_t(FormatBox->currentIndex());
    // The lines become the single point name: the loaded first line unless a grid row was clicked.
    obj.Lines = QStringList{pointName};
    storeBinding(obj, *selection);
}

// ---- TFormFtuEditor --------------------------------------------------------

TFormFtuEditor::TFormFtuEditor(const EditorContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TFormFtuEditor"));
    setWindowTitle(QStringLiteral("Edit Smart"));
    auto *layout = new QVBoxLayout(this);
    auto *sel = new QGroupBox(QStringLiteral("Selete Controler"), this);
    auto *sf = new QFormLayout(sel);
    StationBox = namedCombo("StationBox", sel);
    UnitBox = namedCombo("UnitBox", sel);
    sf->addRow(QStringLiteral("Station"), StationBox);
    sf->addRow(QStringLiteral("Controler"), UnitBox);
    OnlineBtn = NamedButton(QStringLiteral("OnlineBtn"), QStringLiteral("OnLine Color    "), sel);
    OfflineBtn = NamedButton(QStringLiteral("OfflineBtn"), QStringLiteral("OffLine  Color   "), sel);
    ErrorBtn = NamedButton(QStringLiteral("ErrorBtn"), QStringLiteral("Error Color"), sel);
    sf->addRow(OnlineBtn);
    sf->addRow(OfflineBtn);
    sf->addRow(ErrorBtn);
    layout->addWidget(sel);
    auto *bg = new QGroupBox(QStringLiteral("background picture"), this);
    auto *bl = new QVBoxLayout(bg);
    Preview = new QLabel(bg);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setScaledContents(true);
    Preview->setMinimumSize(120, 80);
    bl->addWidget(Preview);
    auto *br = new QHBoxLayout;
    LoadBtn = NamedButton(QStringLiteral("LoadBtn"), QStringLiteral("Load"), bg);
    ClearBtn = NamedButton(QStringLiteral("ClearBtn"), QStringLiteral("Clear"), bg);
    br->addWidget(LoadBtn);
    br->addWidget(ClearBtn);
    bl->addLayout(br);
    layout->addWidget(bg);
    okCancel(this, layout, OkBtn, CancelBtn);

    // Binds a button to one of the three colour fields by pointer; the chooser opens on the
    // current value and the field and button change only when a colour is returned.
    auto colourButton = [this](QPushButton *b, uint32_t *value) {
        connect(b, &QPushButton::clicked, this, [this, b, value] {
            if (auto c = m_ctx.choosers->chooseColor(this, *value)) {
                *value = *c;
                paintButton(b, *value);
            }
        });
    };
    colourButton(OnlineBtn, &online);
    colourButton(OfflineBtn, &offline);
    colourButton(ErrorBtn, &error);
    connect(LoadBtn, &QPushButton::clicked, this, [this] {
        const QString file = m_ctx.choosers->chooseOpenFile(this, QStringLiteral("(*.bmp)|*.bmp|"));
        if (file.isEmpty())
            return;
        // An unreadable file is reported and the current symbol is kept.
        const QImage img(file);
        if (img.isNull()) {
            m_ctx.prompt->error(QStringLiteral("Failed to load ") + file);
            return;
        }
        symbol = Graphic::fromImage(img);
        showSymbol();
    });
    connect(ClearBtn, &QPushButton::clicked, this, [this] {
        // An empty Graphic makes showSymbol clear the preview.
        symbol = Graphic();
        showSymbol();
    });
    // No table and no grid: the selection only drives the station and unit lists.
    selection = new PointSelection(*ctx.data, StationBox, UnitBox, nullptr, nullptr, this);
}

void TFormFtuEditor::showSymbol()
{
    Preview->setPixmap(symbol.isEmpty() ? QPixmap() : QPixmap::fromImage(symbol.toImage()));
}

void TFormFtuEditor::load(const TfrFtuView &obj)
{
    // Point 1 is passed because only the station and unit matter for this object.
    selection->show(obj.BindStation, obj.BindUnit, 1);
    online = obj.OnlineColor;
    offline = obj.OfflineColor;
    error = obj.ErrorColor;
    paintButton(OnlineBtn, online);
    paintButton(OfflineBtn, offline);
    paintButton(ErrorBtn, error);
    symbol = obj.Symbol;
    showSymbol();
}

void TFormFtuEditor::store(TfrFtuView &obj) const
{
    // Only station and unit are written; the object's BindPoint stays as it was.
    obj.BindStation = uint16_t(selection->station);
    obj.BindUnit = uint16_t(selection->unit);
    obj.Symbol = symbol;
    obj.OnlineColor = online;
    obj.OfflineColor = offline;
    obj.ErrorColor = error;
}

// ---- registration ----------------------------------------------------------

void RegisterConfigEditors(ObjectEditorRegistry &registry, const EditorContext &ctx)
{
    // the text editor is kept and reused between objects
    auto kept = std::make_shared<QPointer<TfrEditorForm>>();
    // The kept text form survives between calls in the shared QPointer; it is rebuilt when it is
    // gone or when asked for under a different parent, deleting the old one first (deleting a null
    // pointer does nothing).
    registry.add(gtMemo, [ctx, kept](QWidget *parent, TfrView &obj) {
        auto &memo = static_cast<TfrMemoView &>(obj);
        if (!*kept || (*kept)->parentWidget() != parent) {
            delete kept->data();
            *kept = new TfrEditorForm(ctx, parent);
        }
        TfrEditorForm *form = *kept;
        form->load(memo);
        // A cancelled edit leaves the object untouched and reports false to the registry.
        if (form->exec() != QDialog::Accepted)
            return false;
        form->store(memo);
        return true;
    });
    // These editors build a fresh form for each edit through OneUseEditor.
    registry.add(gtYx, OneUseEditor<TFormYxEditor, TfrYxView>(ctx));
    registry.add(gtHot, OneUseEditor<TFormHotEditor, TfrHotView>(ctx));
    registry.add(gtYm, OneUseEditor<TFormYmEditor, TfrYmView>(ctx));
    registry.add(gtFtu, OneUseEditor<TFormFtuEditor, TfrFtuView>(ctx));
    // No load step: a confirmed choice replaces the object's metafile, a cancelled one leaves it
    // as it was.
    registry.add(gtWmf, [ctx](QWidget *parent, TfrView &obj) {
        TFormWmfSelect form(ctx.programDir, *ctx.prompt, parent);
        if (form.exec() != QDialog::Accepted)
            return false;
        static_cast<TfrWmfView &>(obj).Metafile = Graphic(Graphic::Metafile, form.Metafile);
        return true;
    });
    registry.add(gtIoComp, OneUseEditor<TDlgIoCompProperty, TfrIoCompView>(ctx));
}

} // namespace scada
