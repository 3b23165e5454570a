/*
 * Draws the report layout to scale and turns mouse and key input into edits through the designer.
 * Sizes are millimetres, converted with m_scale pixels per millimetre. Bands are stacked down the
 * page from the top margin, each followed by a bar of kBar pixels, and all geometry is recomputed
 * from the designer's layout on every call. A press either inserts the current palette entry,
 * grabs a band's bar to drag its height, or selects an element to move or resize it. A drag calls
 * beginEdit once, then changes editableLayout in place and calls edited after each move, and
 * release may move the element into the band it was dropped on.
 */
#include "reports/ui/ReportDesignerCanvas.h"

#include "reports/ui/ReportDesigner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace scada {

namespace {

constexpr double kPad = 16; // grey around the page, px
constexpr double kBar = 16; // the bar under each band, px
// Side in pixels of the square resize handle on an element's bottom-right corner; hit tests accept
// a point up to 1 px outside it.
constexpr double kHandle = 6;

QString bandName(const ReportLayout &l, const ReportBand &b)
{
    const QString caption = ReportBandCaption(b.kind);
    // Group bands show the data settings' group field after their caption.
    if (b.kind == ReportBand::GroupHeader || b.kind == ReportBand::GroupFooter)
        return caption + QStringLiteral(": ") + l.data.groupField;
    return caption;
}

// What an element shows while designing: its text, or where its content
// comes from.
QString designText(const ReportElement &e)
{
    // e.calc indexes this table directly; Count is handled on its own and shows no field.
    static const char *const calcs[] = {"Count", "Sum", "Min", "Max", "Avg", "Running sum"};
    switch (e.kind) {
    case ReportElement::Field:
        return QLatin1Char('[') + e.text + QLatin1Char(']');
    case ReportElement::PrintTime:
        return QStringLiteral("<date and time>");
    case ReportElement::PageNumber:
        return QStringLiteral("Page n of m");
    case ReportElement::Calc:
        return e.calc == ReportElement::Count ? QStringLiteral("Count")
                                              : QString::fromLatin1(calcs[e.calc]) + '(' + e.field + ')';
    case ReportElement::SystemVar:
        return QLatin1Char('<') + e.text + QLatin1Char('>');
    case ReportElement::Memo:
    case ReportElement::RichText:
    case ReportElement::Image:
        // A data-bound memo, rich text or image shows its field in brackets, otherwise its fixed
        // text.
        if (!e.field.isEmpty())
            return QLatin1Char('[') + e.field + QLatin1Char(']');
        return e.text;
    default:
        return e.text;
    }
}

} // namespace

ReportDesignCanvas::ReportDesignCanvas(ReportDesigner *designer)
    : QWidget(designer), m_designer(designer), m_scale(logicalDpiX() / 25.4)
{
    setObjectName(QStringLiteral("DesignCanvas"));
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    // The size is set by layoutChanged from sizeHint, not by the parent's layout; ClickFocus lets
    // key events arrive once the canvas is clicked.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRectF ReportDesignCanvas::bandRect(int band) const
{
    const ReportLayout &l = m_designer->layout();
    // Walks the bands from the top margin, adding each band's height and its bar. With a 10 mm
    // margin at 3.78 px/mm and a 30 mm first band, band 0 starts at 16 + 37.8 = 53.8 px and band 1
    // at 53.8 + 113.4 + 16 = 183.2 px. An out-of-range band gives a null rect.
    double y = kPad + l.margin * m_scale;
    for (int i = 0; i < l.bands.size(); ++i) {
        const double h = l.bands[i].height * m_scale;
        if (i == band)
            return QRectF(kPad + l.margin * m_scale, y, (l.pageSize.width() - 2 * l.margin) * m_scale, h);
        y += h + kBar;
    }
    return {};
}

QRectF ReportDesignCanvas::barRect(int band) const
{
    const QRectF r = bandRect(band);
    if (r.isNull())
        return {};
    // The bar spans the full page width from the pad, not only the area inside the margins.
    return QRectF(kPad, r.bottom(), m_designer->layout().pageSize.width() * m_scale, kBar);
}

int ReportDesignCanvas::bandAt(const QPointF &px) const
{
    for (int i = 0; i < m_designer->layout().bands.size(); ++i) {
        const QRectF r = bandRect(i);
        // Only the band area counts vertically, so a press on a bar finds no band; horizontally
        // the margins beside a band still hit it.
        if (px.y() >= r.top() && px.y() < r.bottom() && px.x() >= kPad &&
            px.x() < kPad + m_designer->layout().pageSize.width() * m_scale)
            return i;
    }
    return -1;
}

QPoint ReportDesignCanvas::pixelAt(int band, const QPointF &mm) const
{
    const QRectF r = bandRect(band);
    // Converts a millimetre offset inside a band to widget pixels, rounded to whole pixels.
    return (r.topLeft() + mm * m_scale).toPoint();
}

QRectF ReportDesignCanvas::elementRect(int band, int element) const
{
    const ReportElement &e = m_designer->layout().bands[band].elements[element];
    const QRectF b = bandRect(band);
    // Not normalised; callers normalise before hit-testing or drawing the selection.
    return QRectF(b.left() + e.rect.x() * m_scale, b.top() + e.rect.y() * m_scale, e.rect.width() * m_scale,
                  e.rect.height() * m_scale);
}

int ReportDesignCanvas::elementAt(int band, const QPointF &px, bool *onHandle) const
{
    const QList<ReportElement> &els = m_designer->layout().bands[band].elements;
    // Searches from the last element down, so the one painted on top wins. The handle is tested
    // before the body, and the body gets 3 px of slack so thin lines can be grabbed. onHandle is
    // written only when an element is found.
    for (int i = int(els.size()) - 1; i >= 0; --i) {
        const QRectF r = elementRect(band, i).normalized();
        const QRectF handle(r.right() - kHandle / 2, r.bottom() - kHandle / 2, kHandle, kHandle);
        if (handle.adjusted(-1, -1, 1, 1).contains(px)) {
            *onHandle = true;
            return i;
        }
        if (r.adjusted(-3, -3, 3, 3).contains(px)) {
            *onHandle = false;
            return i;
        }
    }
    return -1;
}

QSize ReportDesignCanvas::sizeHint() const
{
    const ReportLayout &l = m_designer->layout();
    // Pad, both margins and pad again, plus each band with its bar; the width is the page plus a
    // pad on each side, rounded up.
    double h = kPad + 2 * l.margin * m_scale + kPad;
    for (const ReportBand &b : l.bands)
        h += b.height * m_scale + kBar;
    return QSize(int(std::ceil(2 * kPad + l.pageSize.width() * m_scale)), int(std::ceil(h)));
}

void ReportDesignCanvas::layoutChanged()
{
    // Resizing to the hint keeps the widget's size in step with the layout after each change.
    resize(sizeHint());
    updateGeometry();
    update();
}

void ReportDesignCanvas::paintEvent(QPaintEvent *)
{
    const ReportLayout &l = m_designer->layout();
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const QSize hint = sizeHint();
    // The white page is as tall as the canvas content, not the paper height, so it covers every
    // band and both margins.
    const QRectF page(kPad, kPad, l.pageSize.width() * m_scale, hint.height() - 2 * kPad);
    p.fillRect(page, Qt::white);
    for (int b = 0; b < l.bands.size(); ++b) {
        const QRectF area = bandRect(b);
        p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area);
        const QRectF bar = barRect(b);
        // The bar is highlighted when the band itself, not one of its elements, is selected.
        const bool barSelected = m_designer->selectedBand() == b && m_designer->selectedElement() < 0;
        p.fillRect(bar, barSelected ? QColor(0x99, 0xb4, 0xd1) : QColor(0xd4, 0xd0, 0xc8));
        p.setPen(Qt::black);
        QFont barFont = font();
        barFont.setPixelSize(11);
        p.setFont(barFont);
        p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("^ ") + bandName(l, l.bands[b]));
        p.save();
        // Elements reaching past their band are clipped to it; the extra pixel keeps the band's
        // right and bottom border visible.
        p.setClipRect(area.adjusted(0, 0, 1, 1));
        for (int i = 0; i < l.bands[b].elements.size(); ++i) {
            const ReportElement &e = l.bands[b].elements[i];
            const QRectF r = elementRect(b, i);
            // Drawn as printed, with the content named where it comes from the data.
            PlacedElement placed{e.kind, e.rect, designText(e), e.font, e.colour, e.fill, e.align, e.shape, e.image};
            if (e.kind == ReportElement::Image) {
                placed.text = e.field.isEmpty() ? e.text : QString();
                // An image bound to a field with no stored picture is drawn as a placeholder
                // naming the field.
                if (e.image.isEmpty() && !e.field.isEmpty()) {
                    PaintReportPlaceholder(p, r, designText(e));
                    continue;
                }
            } else if (e.kind == ReportElement::RichText && !e.field.isEmpty()) {
                // Rich text bound to a field is drawn as plain text showing the field name.
                placed.kind = ReportElement::Text;
            }
            PaintReportElement(p, placed, r, {m_scale, m_scale, true});
        }
        p.restore();
    }
    const int sb = m_designer->selectedBand(), se = m_designer->selectedElement();
    // The selection indices come from the designer, so they are checked against the layout before
    // drawing.
    if (sb >= 0 && sb < l.bands.size() && se >= 0 && se < l.bands[sb].elements.size()) {
        const QRectF r = elementRect(sb, se).normalized();
        p.setPen(QPen(QColor(0x00, 0x55, 0xcc), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        p.fillRect(QRectF(r.right() - kHandle / 2, r.bottom() - kHandle / 2, kHandle, kHandle),
                   QColor(0x00, 0x55, 0xcc));
    }
}

void ReportDesignCanvas::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF px = e->position();
    m_drag = None;
    m_dragStarted = false;
    m_pressPx = px;
    const ReportLayout &l = m_designer->layout();
    // With a palette tool chosen, a press inside a band inserts an element there and starts no
    // drag.
    if (m_designer->tool() >= 0) {
        const int b = bandAt(px);
        if (b < 0)
            return;
        const QRectF area = bandRect(b);
        const QPointF mm((px.x() - area.left()) / m_scale, (px.y() - area.top()) / m_scale);
        // Snaps to the nearest half millimetre, never negative: 12.3 mm gives round(24.6) / 2 =
        // 12.5.
        const QPointF at(std::round(std::max(0.0, mm.x()) * 2) / 2, std::round(std::max(0.0, mm.y()) * 2) / 2);
        const ReportPaletteEntry &entry = ReportPalette()[m_designer->tool()];
        m_designer->insertElement(
            b, NewPaletteElement(entry, at, entry.dataBound ? m_designer->availableFields().value(0) : QString()));
        return;
    }
    for (int b = 0; b < l.bands.size(); ++b) {
        if (barRect(b).contains(px)) {
            m_designer->select(b, -1);
            // A press on a bar selects the band and starts a height drag measured from its current
            // height.
            m_drag = BandHeight;
            m_startHeight = l.bands[b].height;
            return;
        }
    }
    const int b = bandAt(px);
    if (b < 0) {
        // A press outside every band and bar selects the page.
        m_designer->select(-1, -1);
        return;
    }
    bool onHandle = false;
    const int el = elementAt(b, px, &onHandle);
    m_designer->select(b, el);
    if (el < 0)
        return;
    m_drag = onHandle ? Resize : Move;
    // Moves and resizes apply the whole offset from the press point to this starting rect, so
    // rounding does not accumulate over a drag.
    m_startRect = l.bands[b].elements[el].rect;
}

void ReportDesignCanvas::mouseMoveEvent(QMouseEvent *e)
{
    if (m_drag == None || !(e->buttons() & Qt::LeftButton))
        return;
    const QPointF d = e->position() - m_pressPx;
    if (!m_dragStarted) {
        // Less than 2 px of travel is not a drag, so a plain click opens no undo step; beginEdit
        // is called once, when the threshold is first passed.
        if (d.manhattanLength() < 2)
            return;
        m_designer->beginEdit();
        m_dragStarted = true;
    }
    const int b = m_designer->selectedBand();
    ReportLayout &l = m_designer->editableLayout();
    if (b < 0 || b >= l.bands.size())
        return;
    // Pixel offsets become millimetres rounded to 0.1: 20 px at 3.78 px/mm is 5.29, which gives
    // 5.3.
    auto mm = [this](double px) { return std::round(px / m_scale * 10) / 10; };
    if (m_drag == BandHeight) {
        // A band is never dragged below 2 mm.
        l.bands[b].height = std::max(2.0, m_startHeight + mm(d.y()));
    } else {
        const int el = m_designer->selectedElement();
        if (el < 0 || el >= l.bands[b].elements.size())
            return;
        QRectF &r = l.bands[b].elements[el].rect;
        const bool line = l.bands[b].elements[el].kind == ReportElement::Line;
        if (m_drag == Move) {
            // Only x is held at zero; y may go above the band, which release then either clamps or
            // turns into a move to another band.
            r.moveTo(std::max(0.0, m_startRect.x() + mm(d.x())), m_startRect.y() + mm(d.y()));
        } else {
            // A line may reach zero width or height, as a horizontal or vertical line does; other
            // elements stay at least 1 mm.
            const double minSize = line ? 0 : 1;
            r.setWidth(std::max(minSize, m_startRect.width() + mm(d.x())));
            r.setHeight(std::max(minSize, m_startRect.height() + mm(d.y())));
        }
    }
    m_designer->edited();
}

void ReportDesignCanvas::keyPressEvent(QKeyEvent *e)
{
    const int b = m_designer->selectedBand(), el = m_designer->selectedElement();
    if (e->key() == Qt::Key_Delete) {
        // Delete is passed on whatever is selected; deleteSelected decides what to remove.
        m_designer->deleteSelected();
        return;
    }
    // The arrow keys nudge the selected element by half a millimetre.
    QPointF step;
    switch (e->key()) {
    case Qt::Key_Left:
        step = QPointF(-0.5, 0);
        break;
    case Qt::Key_Right:
        step = QPointF(0.5, 0);
        break;
    case Qt::Key_Up:
        step = QPointF(0, -0.5);
        break;
    case Qt::Key_Down:
        step = QPointF(0, 0.5);
        break;
    default:
        // Other keys go to QWidget's default handling.
        QWidget::keyPressEvent(e);
        return;
    }
    const ReportLayout &l = m_designer->layout();
    if (b < 0 || b >= l.bands.size() || el < 0 || el >= l.bands[b].elements.size())
        return;
    ReportElement moved = l.bands[b].elements[el];
    moved.rect.translate(step);
    // A nudge clamps both coordinates at zero.
    moved.rect.moveTo(std::max(0.0, moved.rect.x()), std::max(0.0, moved.rect.y()));
    // Every nudge of one element gets the same merge tag, for example "nudge:2:0" for band 2,
    // element 0.
    m_designer->changeElement(b, el, moved, QStringLiteral("nudge:%1:%2").arg(b).arg(el));
}

void ReportDesignCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    const Drag drag = m_drag;
    // The drag is cleared before any return; only a started move needs work on release, since
    // resizes and height drags ended with their last move.
    m_drag = None;
    if (drag != Move || !m_dragStarted)
        return;
    const int b = m_designer->selectedBand(), el = m_designer->selectedElement();
    const ReportLayout &l = m_designer->layout();
    if (b < 0 || b >= l.bands.size() || el < 0 || el >= l.bands[b].elements.size())
        return;
    // Dropped over another band: the element moves there, where it was let go.
    const int target = bandAt(e->position());
    QRectF r = l.bands[b].elements[el].rect;
    if (target >= 0 && target != b) {
        // The new top is the element's pixel top measured from the target band's top, in
        // millimetres rounded to 0.1 and never negative; x is kept. A top at 300 px over a band
        // starting at 280 px is 20 / 3.78 = 5.29, giving 5.3 mm.
        const double top = (elementRect(b, el).top() - bandRect(target).top()) / m_scale;
        r.moveTop(std::max(0.0, std::round(top * 10) / 10));
        m_designer->moveElementToBand(b, el, target, r);
    } else if (r.top() < 0) {
        // Not above its band's top.
        m_designer->editableLayout().bands[b].elements[el].rect.moveTop(0);
        m_designer->edited();
    }
}

} // namespace scada
