#pragma once
// Paints the cells of a list or table (one line of plain text each) from
// laid-out lines kept between paints: a text is shaped once, when first
// painted (or when the width or the font changes), instead of on every
// paint. For views whose rows keep their texts while they are repainted
// often: the message list, the alarm list.

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace scada {

class CachedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Lines laid out and kept.
    int kept() const { return int(m_lines.size()); }
    // Lines kept at most; past it the kept ones are dropped and laid out anew.
    static constexpr int kMaxKept = 512;

private:
    struct Line {
        int width = -1;
        QFont font;
        QStaticText text;
    };
    const QStaticText &line(const QString &text, const QFont &font, int width) const;
    mutable QHash<QString, Line> m_lines;
};

} // namespace scada
