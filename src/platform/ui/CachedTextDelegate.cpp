/*
 * Paints item-view cells in two steps: the style draws the background, selection and focus with
 * the text removed, then the delegate draws the text from a QStaticText kept per string. line()
 * looks a text up, lays it out again only when the width or font differs, and clears the whole
 * cache once it holds kMaxKept lines. paint() finds the text rectangle, picks the colour group and
 * places the line by its alignment.
 */
#include "platform/ui/CachedTextDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace scada {

const QStaticText &CachedTextDelegate::line(const QString &text, const QFont &font, int width) const
{
    auto it = m_lines.find(text);
    // A hit needs the same width and font, so resizing a column lays out each visible line once
    // more.
    if (it != m_lines.end() && it->width == width && it->font == font)
        return it->text;
    if (it == m_lines.end()) {
        // The whole cache is dropped at once, not one entry; a text already cached only updates
        // its own entry.
        if (m_lines.size() >= kMaxKept)
            m_lines.clear();
        it = m_lines.insert(text, {});
    }
    // As the style's own painting does: cut at the right with an ellipsis.
    it->text = QStaticText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    it->text.setTextFormat(Qt::PlainText);
    // Lays the line out now, so drawing it does no shaping.
    it->text.prepare(QTransform(), font);
    it->width = width;
    it->font = font;
    return it->text;
}

void CachedTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    // The background, the selection and the focus as the style draws them.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (text.isEmpty())
        return;
    // The text rectangle is narrowed by the focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
    if (r.width() <= 0)
        return;
    const QStaticText &shown = line(text, opt.font, r.width());
    // Disabled items use the Disabled group; enabled ones use Normal in an active window and
    // Inactive otherwise.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(r, Qt::IntersectClip);
    // Centred vertically: a row 20 high with text 14 high starts 3 below the top.
    const qreal y = r.top() + (r.height() - shown.size().height()) / 2;
    const Qt::Alignment h = QStyle::visualAlignment(opt.direction, opt.displayAlignment) & Qt::AlignHorizontal_Mask;
    qreal x = r.left();
    // visualAlignment swaps left and right for right-to-left text. Right-aligned with left 10,
    // width 100 and text 40: right() is 109, so x is 70 and the text ends at 110.
    if (h & Qt::AlignRight)
        x = r.right() + 1 - shown.size().width();
    else if (h & Qt::AlignHCenter)
        x = r.left() + (r.width() - shown.size().width()) / 2;
    painter->drawStaticText(QPointF(x, y), shown);
    painter->restore();
}

} // namespace scada
