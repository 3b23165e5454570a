/*
 * Implements the editor choosers with Qt's standard colour, font and open-file dialogs. Each
 * chooser converts between the program's colour, font attributes and filter format and Qt's. A
 * cancel gives nullopt, or an empty string for the file chooser.
 */
#include "config/ui/EditorChoosers.h"

#include "common/Colour.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace scada {

std::optional<uint32_t> DialogChoosers::chooseColor(QWidget *parent, uint32_t initial)
{
    const QColor c = QColorDialog::getColor(toQColor(initial), parent);
    if (!c.isValid())
        return std::nullopt;
    return fromQColor(c);
}

std::optional<FontAttrs> DialogChoosers::chooseFont(QWidget *parent, const FontAttrs &initial)
{
    QFont f = initial.toQFont();
    // The point size is raised to at least 1 before the dialog opens, so a zero or negative stored
    // size still gives a usable starting font.
    f.setPointSize(qMax(1, int(initial.FontSize)));
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, f, parent);
    if (!ok)
        return std::nullopt;
    FontAttrs out = initial;
    out.FontName = chosen.family();
    out.FontSize = chosen.pointSize() > 0 ? chosen.pointSize() : initial.FontSize;
    // Style bits are italic 1, bold 2, underline 4 and strike-out 8; for example, bold italic
    // gives 3.
    out.FontStyle = uint16_t((chosen.italic() ? 1 : 0) | (chosen.bold() ? 2 : 0) | (chosen.underline() ? 4 : 0) |
                             (chosen.strikeOut() ? 8 : 0));
    return out;
}

QString DialogChoosers::chooseOpenFile(QWidget *parent, const QString &filter)
{
    // "text|pattern|text|pattern" becomes Qt's "text (pattern);;..."
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList qt;
    // Parts are taken in pairs and an unpaired trailing part is dropped. For example,
    // "Images|*.bmp;*.jpg|All|*.*" becomes "Images (*.bmp;*.jpg);;All (*.*)". Only the text part
    // is trimmed.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        qt << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), parts[i + 1]);
    return QFileDialog::getOpenFileName(parent, {}, {}, qt.join(QStringLiteral(";;")));
}

} // namespace scada
