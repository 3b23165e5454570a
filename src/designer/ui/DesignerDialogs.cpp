/*
 * Builds the designer's four small dialogs and moves values between their widgets and plain value
 * structs. Each dialog's load fills the widgets from stored values, clamping those outside a
 * widget's range, and values or the getters read them back once the caller sees accepted; the
 * dialogs write nothing themselves. The page dialog keeps the chosen colour in a member rather
 * than in a widget, repaints its swatch from that member, and enables the width and height boxes
 * only for the user-defined paper entry. Colours cross the boundary packed with red in the low
 * byte.
 */
#include "designer/ui/DesignerDialogs.h"

#include "platform/ui/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace scada {

namespace {

QDialogButtonBox *okCancel(QDialog *d)
{
    return OkCancelButtons(d, "OKBtn", "CancelBtn");
}

} // namespace

// getColor returns an invalid colour on cancel, which becomes nothing. Otherwise the channels are
// packed red low, green next, blue above, e.g. red 255, green 128, blue 0 gives 0x0080FF; the top
// byte stays zero.
std::optional<uint32_t> DialogColor(QWidget *parent, uint32_t current)
{
    const QColor c = QColorDialog::getColor(toQColor(current), parent);
    if (!c.isValid())
        return std::nullopt;
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// Only builds the widgets; values come in through load and go out through values, and the OK and
// Cancel box ends the dialog.
DesignerOptionDialog::DesignerOptionDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DesignerOptionDlg"));
    setWindowTitle(QStringLiteral("Option"));
    auto *form = new QFormLayout;
    m_gridShow = named(new QCheckBox(QStringLiteral("Show grid"), this), "GridShow");
    m_gridAlign = named(new QCheckBox(QStringLiteral("Align to grid"), this), "GridAlign");
    m_gridSize = named(new QSpinBox(this), "GridSize");
    // Same range as the clamp in load, so any grid size read back lies between 1 and 100.
    m_gridSize->setRange(1, 100);
    m_units = named(new QComboBox(this), "Units");
    // The item order is the Units index (0 pixels, 1 mm, 2 inches), since values() reads
    // currentIndex straight back.
    m_units->addItems({QStringLiteral("Pixels"), QStringLiteral("mm"), QStringLiteral("Inches")});
    m_grayButtons = named(new QCheckBox(QStringLiteral("Gray buttons"), this), "GrayButtons");
    m_editAfterInsert = named(new QCheckBox(QStringLiteral("Edit after insert"), this), "EditAfterInsert");
    form->addRow(m_gridShow);
    form->addRow(m_gridAlign);
    form->addRow(QStringLiteral("Grid size"), m_gridSize);
    form->addRow(QStringLiteral("Units"), m_units);
    form->addRow(m_grayButtons);
    form->addRow(m_editAfterInsert);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

void DesignerOptionDialog::load(const DesignerOptions &o)
{
    m_gridShow->setChecked(o.GridShow);
    m_gridAlign->setChecked(o.GridAlign);
    // Out-of-range stored values are clamped, e.g. a grid size of 0 shows as 1 and units 5 as
    // index 2, so accepting the dialog writes the clamped value back.
    m_gridSize->setValue(qBound(1, o.GridSize, 100));
    m_units->setCurrentIndex(qBound(0, o.Units, 2));
    m_grayButtons->setChecked(o.GrayButtons);
    m_editAfterInsert->setChecked(o.EditAfterInsert);
}

// Every field is overwritten from a widget, so none of the DesignerOptions defaults reach the
// result.
DesignerOptions DesignerOptionDialog::values() const
{
    DesignerOptions o;
    o.GridShow = m_gridShow->isChecked();
    o.GridAlign = m_gridAlign->isChecked();
    o.GridSize = m_gridSize->value();
    o.Units = m_units->currentIndex();
    o.GrayButtons = m_grayButtons->isChecked();
    o.EditAfterInsert = m_editAfterInsert->isChecked();
    return o;
}

// m_colors is called only when the colour button is clicked, so the colour chooser is whatever the
// caller passes in.
PageOptionDialog::PageOptionDialog(ColorChooser colors, QWidget *parent) : QDialog(parent), m_colors(std::move(colors))
{
    setObjectName(QStringLiteral("PageOptionDlg"));
    setWindowTitle(QStringLiteral("Page option"));
    m_paper = named(new QComboBox(this), "PaperSize");
    // the paper sizes with a platform code, then the user-defined size
    for (int id = 0; id < QPageSize::LastPageSize; ++id) {
        const auto pid = QPageSize::PageSizeId(id);
        // windowsId gives 0 for a size without a platform code, and such sizes are skipped.
        // Several Qt sizes can share one code, and findData keeps only the first of them. Codes at
        // or above kUserPaperSize are left out, so the entry added after the loop is the only one
        // carrying that code.
        const int code = QPageSize::windowsId(pid);
        if (code > 0 && code < kUserPaperSize && m_paper->findData(code) < 0)
            m_paper->addItem(QPageSize::name(pid), code);
    }
    // Added last with kUserPaperSize as its data; paperChanged and load both look for this data
    // value.
    m_paper->addItem(QStringLiteral("User defined"), kUserPaperSize);
    m_width = named(new QLineEdit(this), "PaperWidth");
    m_height = named(new QLineEdit(this), "PaperHeight");
    m_portrait = named(new QRadioButton(QStringLiteral("Portrait"), this), "Portrait");
    m_landscape = named(new QRadioButton(QStringLiteral("Landscape"), this), "Landscape");
    // Index k of both tables labels m_margins[k], which load and values pair with MarginMm[k].
    static const char *const marginNames[] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};
    static const char *const marginTexts[] = {"Left", "Top", "Right", "Bottom"};
    auto *margins = new QGroupBox(QStringLiteral("Margins (mm)"), this);
    auto *mg = new QFormLayout(margins);
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = named(new QLineEdit(this), marginNames[i]);
        mg->addRow(QString::fromLatin1(marginTexts[i]), m_margins[i]);
    }
    m_columnGap = named(new QLineEdit(this), "ColumnGap");
    mg->addRow(QStringLiteral("Column gap"), m_columnGap);
    m_option1 = named(new QCheckBox(QStringLiteral("Print to previous page"), this), "PageOption1");
    m_option2 = named(new QCheckBox(QStringLiteral("Use margins"), this), "PageOption2");
    m_color = named(new QToolButton(this), "BackColor");
    m_color->setText(QStringLiteral("Background colour"));
    m_color->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The chooser starts from the current value; on cancel it returns nothing, and both the stored
    // value and the swatch stay as they were.
    connect(m_color, &QToolButton::clicked, this, [this] {
        if (const auto c = m_colors(this, m_colorValue)) {
            m_colorValue = *c;
            showColor();
        }
    });
    // Connected after the list is filled, so adding items never calls paperChanged; load calls it
    // directly, because setting an unchanged index emits no signal.
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageOptionDialog::paperChanged);

    auto *paper = new QGroupBox(QStringLiteral("Paper"), this);
    auto *pf = new QFormLayout(paper);
    pf->addRow(QStringLiteral("Size"), m_paper);
    pf->addRow(QStringLiteral("Width (mm)"), m_width);
    pf->addRow(QStringLiteral("Height (mm)"), m_height);
    auto *orient = new QHBoxLayout;
    orient->addWidget(m_portrait);
    orient->addWidget(m_landscape);
    pf->addRow(QStringLiteral("Orientation"), orient);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paper);
    layout->addWidget(margins);
    layout->addWidget(m_option1);
    layout->addWidget(m_option2);
    layout->addWidget(m_color);
    layout->addWidget(okCancel(this));
}

// Width and height are editable only for the user-defined entry; disabling keeps their text, so
// switching back shows what was typed.
void PageOptionDialog::paperChanged()
{
    const bool user = m_paper->currentData().toInt() == kUserPaperSize;
    m_width->setEnabled(user);
    m_height->setEnabled(user);
}

// The button holds no colour of its own, so this must run after every change of m_colorValue to
// repaint the 16 by 16 swatch.
void PageOptionDialog::showColor()
{
    QPixmap swatch(16, 16);
    swatch.fill(toQColor(m_colorValue));
    m_color->setIcon(QIcon(swatch));
}

void PageOptionDialog::load(const PageOptionValues &v)
{
    // A paper code that is not in the list selects the user-defined entry; that entry always
    // exists, so the index is never -1.
    int i = m_paper->findData(v.PaperSize);
    if (i < 0)
        i = m_paper->findData(kUserPaperSize);
    m_paper->setCurrentIndex(i);
    paperChanged();
    m_width->setText(v.WidthMm);
    m_height->setText(v.HeightMm);
    (v.Orientation ? m_landscape : m_portrait)->setChecked(true);
    for (int k = 0; k < 4; ++k)
        m_margins[k]->setText(v.MarginMm[k]);
    m_columnGap->setText(v.ColumnGapMm);
    m_option1->setChecked(v.Option1);
    m_option2->setChecked(v.Option2);
    // The colour lives in the member, so showColor is needed to make the button match it.
    m_colorValue = v.Color;
    showColor();
}

PageOptionValues PageOptionDialog::values() const
{
    PageOptionValues v;
    // The code comes from the item data, so it is a platform code or kUserPaperSize; width and
    // height text is returned even while the boxes are disabled.
    v.PaperSize = m_paper->currentData().toInt();
    v.WidthMm = m_width->text();
    v.HeightMm = m_height->text();
    v.Orientation = m_landscape->isChecked() ? 1 : 0;
    for (int k = 0; k < 4; ++k)
        v.MarginMm[k] = m_margins[k]->text();
    v.ColumnGapMm = m_columnGap->text();
    v.Option1 = m_option1->isChecked();
    v.Option2 = m_option2->isChecked();
    v.Color = m_colorValue;
    return v;
}

// The printer list is fixed here; load may append a stored printer that is not in it.
PictureOptionDialog::PictureOptionDialog(const QStringList &printers, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PictureOptionDlg"));
    setWindowTitle(QStringLiteral("Picture option"));
    m_check1 = named(new QCheckBox(QStringLiteral("Select printer when printing"), this), "CheckBox1");
    m_check2 = named(new QCheckBox(QStringLiteral("Double pass"), this), "CheckBox2");
    m_printers = named(new QComboBox(this), "PrinterList");
    m_printers->addItems(printers);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_check1);
    layout->addWidget(m_check2);
    layout->addWidget(new QLabel(QStringLiteral("Printer"), this));
    layout->addWidget(m_printers);
    layout->addWidget(okCancel(this));
}

void PictureOptionDialog::load(uint16_t optionWord1, uint16_t optionWord2, const QString &printer)
{
    // The first box shows word 1 inverted: 0 checks it, any other value unchecks it, and
    // optionWord1() writes back only 0 or 1. The second box is checked for any non-zero word 2.
    m_check1->setChecked(optionWord1 == 0);
    m_check2->setChecked(optionWord2 != 0);
    // A stored printer that is not installed is appended, so it stays selected and is written back
    // unchanged on OK. An empty name selects the first entry, or none when the list is empty.
    if (!printer.isEmpty() && m_printers->findText(printer) < 0)
        m_printers->addItem(printer);
    m_printers->setCurrentIndex(printer.isEmpty() ? 0 : m_printers->findText(printer));
}

uint16_t PictureOptionDialog::optionWord1() const
{
    return m_check1->isChecked() ? 0 : 1;
}

uint16_t PictureOptionDialog::optionWord2() const
{
    return m_check2->isChecked() ? 1 : 0;
}

QString PictureOptionDialog::printer() const
{
    // Empty when no printers are listed and none was stored.
    return m_printers->currentText();
}

// A plain information box: OK accepts it, and there are no values to read back.
DesignerAboutDialog::DesignerAboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DesignerAboutDlg"));
    setWindowTitle(QStringLiteral("About......"));
    auto *icon = named(new QLabel(this), "Image1");
    // The application's window icon is scaled to 48 by 48 pixels.
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto *name = named(new QLabel(QStringLiteral("Draw Tool"), this), "Label1");
    auto *version = named(new QLabel(QStringLiteral("Version 3.24"), this), "Label2");
    auto *ok = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1);
    layout->addWidget(name, 0, 1);
    layout->addWidget(version, 1, 1);
    layout->addWidget(ok, 2, 0, 1, 2, Qt::AlignHCenter);
}

} // namespace scada
