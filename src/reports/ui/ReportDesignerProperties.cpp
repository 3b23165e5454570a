// The report designer's property panel: the selected element's (or band's,
// or the page's) properties shown and applied as one undo step per property.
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

// refreshProperties reads this table by e.kind, so the entries must stay in the order of the
// element kind values.
const char *const kElementCaptions[] = {
    "Label",           "DB Text",  "Date and time", "Page number", "Line",  "Filled rectangle",
    "Frame",           "Memo",     "Rich Text",     "Calculation", "Image", "Shape",
    "System Variable", "Variable", "Region"};

// Kinds whose text member is edited through the Text row. Field and SystemVar also keep their
// value in text, but they edit it through the Field and Variable rows instead (see applyProperty).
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

// Kinds that take a data field from the Field row. A Field element stores the field name in text,
// and every other kind listed here stores it in field.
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

// Every kind not listed here gets the font, size, bold, italic and alignment rows.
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

// Only these three kinds show the Fill row.
bool hasFill(const ReportElement &e)
{
    return e.kind == ReportElement::FilledRect || e.kind == ReportElement::Shape || e.kind == ReportElement::Region;
}
} // namespace

// Every row is created once here, and refreshProperties only shows or hides rows. Each editor's
// objectName is also the tag it hands to applyProperty, so renaming a widget changes the tags that
// applyProperty builds its merge keys from.
void ReportDesigner::buildPropertyPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PropertyPanel"));
    panel->setMinimumWidth(260);
    m_form = new QFormLayout(panel);
    // Keyboard tracking is off, so valueChanged fires when typing is finished rather than on each
    // digit. A typed "12.5" therefore reaches applyProperty once, not as 1, 12, 12.5.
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
    // Left and Top allow negative values down to -1000 mm. Width and height run from 0 to 2000 mm.
    m_propLeft = spin("propLeft", -1000, 1000);
    m_propTop = spin("propTop", -1000, 1000);
    m_propWidth = spin("propWidth", 0, 2000);
    m_propHeight = spin("propHeight", 0, 2000);
    m_propText = new QPlainTextEdit(panel);
    m_propText->setObjectName(QStringLiteral("propText"));
    m_propText->setMaximumHeight(90);
    // The combo is editable, so a field name missing from availableFields() can still be typed.
    // Its items are refilled on each refresh.
    m_propField = combo("propField", {});
    m_propField->setEditable(true);
    // The item index is cast directly to CalcKind here and to ShapeKind below, in both
    // refreshProperties and applyProperty, so the item order must match those enumerations.
    m_propCalc = combo("propCalc", {QStringLiteral("Count"), QStringLiteral("Sum"), QStringLiteral("Min"),
                                    QStringLiteral("Max"), QStringLiteral("Avg"), QStringLiteral("Running sum")});
    m_propShape = combo("propShape",
                        {QStringLiteral("Rectangle"), QStringLiteral("Rounded rectangle"), QStringLiteral("Ellipse")});
    m_propSystemVar = combo("propSystemVar", {QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("page"),
                                              QStringLiteral("pagecount")});
    // Indexes 0, 1 and 2 map to AlignLeft, AlignHCenter and AlignRight in both refreshProperties
    // and applyProperty.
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

    // Each spin box passes its own objectName as the tag, for example "propLeft".
    for (QDoubleSpinBox *s : {m_propLeft, m_propTop, m_propWidth, m_propHeight, m_propFontSize, m_propBandHeight,
                              m_propPageWidth, m_propPageHeight, m_propMargin})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, s] { applyProperty(s->objectName()); });
    // This fires on every keystroke. Each call builds the same merge key while the selection stays
    // the same.
    connect(m_propText, &QPlainTextEdit::textChanged, this, [this] { applyProperty(QStringLiteral("propText")); });
    connect(m_propField, &QComboBox::currentTextChanged, this, [this] { applyProperty(QStringLiteral("propField")); });
    connect(m_propSystemVar, &QComboBox::currentTextChanged, this,
            [this] { applyProperty(QStringLiteral("propSystemVar")); });
    for (QComboBox *c : {m_propCalc, m_propShape, m_propAlign})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { applyProperty(c->objectName()); });
    connect(m_propDecimals, &QSpinBox::valueChanged, this, [this] { applyProperty(QStringLiteral("propDecimals")); });
    // These boxes apply only on editingFinished (Enter or focus loss), so a half-typed colour or
    // font name is never read.
    for (QLineEdit *l : {m_propFont, m_propColour, m_propFill})
        connect(l, &QLineEdit::editingFinished, this, [this, l] { applyProperty(l->objectName()); });
    for (QCheckBox *c : {m_propBold, m_propItalic})
        connect(c, &QCheckBox::toggled, this, [this, c] { applyProperty(c->objectName()); });
    // The band and element are captured when the button is clicked. The callback checks both
    // indexes again against the layout as it is when the path arrives, before touching the
    // element.
    connect(m_propImage, &QPushButton::clicked, this, [this] {
        const int band = m_session.selectedBand(), element = m_session.selectedElement();
        // Without a chooser, or without a selected element, the click does nothing.
        if (!m_choosers.imageFile || band < 0 || element < 0)
            return;
        m_choosers.imageFile(this, m_programDir, [this, band, element](const QString &path) {
            if (path.isEmpty() || band >= m_session.layout().bands.size() ||
                element >= m_session.layout().bands[band].elements.size())
                return;
            // If the file cannot be opened, bytes stays empty and QImage::fromData gives a null
            // image. An unreadable file therefore reports the same "Not a picture" error.
            QFile f(path);
            QByteArray bytes;
            if (f.open(QIODevice::ReadOnly))
                bytes = f.readAll();
            if (QImage::fromData(bytes).isNull()) {
                m_prompt.error(QStringLiteral("Not a picture: ") + path);
                return;
            }
            // A copy is edited: the bytes go into image, text is cleared, and changeElement stores
            // the result.
            ReportElement e = m_session.layout().bands[band].elements[element];
            e.image = bytes;
            e.text.clear();
            changeElement(band, element, e);
        });
    });
}

// m_refreshing stays true for the whole body. The setValue, setText and setCurrentIndex calls
// below emit change signals, and applyProperty returns early on them instead of writing the same
// values back.
void ReportDesigner::refreshProperties()
{
    m_refreshing = true;
    // The panel has three modes. Element mode needs both indexes in range. Band mode needs a valid
    // band with no valid element. Everything else, including band -1, is page mode.
    const bool onElement =
        m_session.selectedBand() >= 0 && m_session.selectedBand() < m_session.layout().bands.size() &&
        m_session.selectedElement() >= 0 &&
        m_session.selectedElement() < m_session.layout().bands[m_session.selectedBand()].elements.size();
    const bool onBand =
        !onElement && m_session.selectedBand() >= 0 && m_session.selectedBand() < m_session.layout().bands.size();
    // With no element selected, a default ReportElement only feeds the kind checks below. Every
    // element row is hidden anyway because onElement is false.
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
    // The page rows appear only when neither an element nor a band is selected.
    for (QWidget *w : std::initializer_list<QWidget *>{m_propPageWidth, m_propPageHeight, m_propMargin})
        show(w, !onElement && !onBand);
    if (onElement) {
        // The caption is looked up by kind in kElementCaptions.
        m_propKind->setText(QString::fromLatin1(kElementCaptions[e.kind]));
        m_propLeft->setValue(e.rect.x());
        m_propTop->setValue(e.rect.y());
        m_propWidth->setValue(e.rect.width());
        m_propHeight->setValue(e.rect.height());
        // The text is replaced only when it differs. setPlainText resets the cursor and the
        // editor's own undo history, which would disrupt typing, since every keystroke leads to a
        // refresh.
        if (m_propText->toPlainText() != e.text)
            m_propText->setPlainText(e.text);
        // The field list is rebuilt on each refresh. Because the combo is editable, setCurrentText
        // shows the stored name even when it is not among the items.
        m_propField->clear();
        m_propField->addItems(availableFields());
        m_propField->setCurrentText(e.kind == ReportElement::Field ? e.text : e.field);
        // A variable name that is not in the list, for example one read from a layout file, is
        // added as an item. Without this, setCurrentText would leave the combo on its previous
        // entry.
        if (e.kind == ReportElement::SystemVar) {
            if (m_propSystemVar->findText(e.text) < 0)
                m_propSystemVar->addItem(e.text); // kept as the layout has it
            m_propSystemVar->setCurrentText(e.text);
        }
        // Calculation, decimals and shape are loaded for every kind, even when their rows are
        // hidden. applyProperty then writes back exactly these values for kinds that do not use
        // them.
        m_propCalc->setCurrentIndex(int(e.calc));
        m_propDecimals->setValue(e.decimals);
        m_propShape->setCurrentIndex(int(e.shape));
        m_propFont->setText(e.font.family);
        m_propFontSize->setValue(e.font.pointSize);
        m_propBold->setChecked(e.font.bold);
        m_propItalic->setChecked(e.font.italic);
        // The AlignHCenter bit is tested first, then AlignRight. For example,
        // AlignRight|AlignVCenter gives index 2, and AlignLeft or no horizontal bit gives 0.
        m_propAlign->setCurrentIndex(e.align & Qt::AlignHCenter ? 1 : e.align & Qt::AlignRight ? 2 : 0);
        // name() yields the "#rrggbb" form that the placeholder shows and that applyProperty
        // parses back.
        m_propColour->setText(e.colour.name());
        m_propFill->setText(e.fill.name());
    } else if (onBand) {
        // The caption is the band kind's caption followed by " band".
        m_propKind->setText(ReportBandCaption(m_session.layout().bands[m_session.selectedBand()].kind) +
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

// Every widget of the current mode is read and the whole element is rebuilt. The tag changes only
// the merge key, not which value is taken.
void ReportDesigner::applyProperty(const QString &tag)
{
    if (m_refreshing)
        return;
    // The key is the tag, the band and the element, for example "propLeft:2:0" for element 0 of
    // band 2. A page edit with nothing selected gives "propPageWidth:-1:-1".
    const QString merge = tag + QStringLiteral(":%1:%2").arg(m_session.selectedBand()).arg(m_session.selectedElement());
    // Page mode sends width, height and margin together. edited() runs only when changePage
    // reports a change.
    if (m_session.selectedBand() < 0 || m_session.selectedBand() >= m_session.layout().bands.size()) {
        if (m_session.changePage(QSizeF(m_propPageWidth->value(), m_propPageHeight->value()), m_propMargin->value(),
                                 merge))
            edited();
        return;
    }
    // A band with no valid element selected takes only the Band height value.
    if (m_session.selectedElement() < 0 ||
        m_session.selectedElement() >= m_session.layout().bands[m_session.selectedBand()].elements.size()) {
        changeBandHeight(m_session.selectedBand(), m_propBandHeight->value(), merge);
        return;
    }
    ReportElement e = m_session.layout().bands[m_session.selectedBand()].elements[m_session.selectedElement()];
    // The rectangle is rebuilt from all four spin boxes, whichever one was edited.
    e.rect = QRectF(m_propLeft->value(), m_propTop->value(), m_propWidth->value(), m_propHeight->value());
    if (hasText(e))
        e.text = m_propText->toPlainText();
    // The Variable row is applied after the Text row, so for SystemVar it decides text.
    if (e.kind == ReportElement::SystemVar)
        e.text = m_propSystemVar->currentText();
    // A Field element takes the combo text as text. Other field-bearing kinds take it as field.
    if (e.kind == ReportElement::Field)
        e.text = m_propField->currentText();
    else if (hasField(e))
        e.field = m_propField->currentText();
    // These three are written for every kind. For kinds that hide these rows, the widgets still
    // hold what refreshProperties loaded.
    e.calc = ReportElement::CalcKind(m_propCalc->currentIndex());
    e.decimals = m_propDecimals->value();
    e.shape = ReportElement::ShapeKind(m_propShape->currentIndex());
    if (hasFont(e)) {
        // A blank or all-space font name keeps the previous family.
        if (!m_propFont->text().trimmed().isEmpty())
            e.font.family = m_propFont->text().trimmed();
        e.font.pointSize = m_propFontSize->value();
        e.font.bold = m_propBold->isChecked();
        e.font.italic = m_propItalic->isChecked();
        // Only the horizontal bits are replaced, so the vertical alignment survives. std::max
        // guards the index -1 that an empty combo reports.
        const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        e.align = (e.align & ~Qt::AlignHorizontal_Mask) | h[std::max(0, m_propAlign->currentIndex())];
    }
    // A colour that does not parse leaves the colour as it was.
    if (QColor::isValidColorName(m_propColour->text()))
        e.colour = QColor::fromString(m_propColour->text());
    // The fill follows the same rule as the colour above: text that does not parse leaves the fill
    // unchanged.
    if (QColor::isValidColorName(m_propFill->text()))
        e.fill = QColor::fromString(m_propFill->text());
    // The merge key goes along with the change, so repeated edits of one property on one element
    // carry the same key.
    changeElement(m_session.selectedBand(), m_session.selectedElement(), e, merge);
}

} // namespace scada
