/*
 * Holds the report layout being designed, the selected band and element, and undo and redo stacks
 * of whole-layout snapshots together with their selection. The edit methods check their arguments
 * and return false when nothing would change; most of them save a snapshot through pushUndo before
 * changing the layout and call edited() after. A merge tag lets a run of changes to one property
 * share a single undo step, until the selection changes or undo or redo runs. The free functions
 * give the bands' print order and captions, the palette and the default element for each palette
 * entry.
 */
#include "reports/ReportDesignSession.h"

#include "common/Errors.h"
#include "store/Database.h"

#include <QFileInfo>

#include <iterator>

namespace scada {

namespace {

// Bands in the order they print (and are drawn).
const ReportBand::Kind kBandOrder[] = {ReportBand::Title,  ReportBand::Header,      ReportBand::GroupHeader,
                                       ReportBand::Detail, ReportBand::GroupFooter, ReportBand::Summary,
                                       ReportBand::Footer};

// The position of kind in kBandOrder; a kind not listed ranks 0, like Title.
int bandRank(ReportBand::Kind kind)
{
    for (int i = 0; i < int(std::size(kBandOrder)); ++i)
        if (kBandOrder[i] == kind)
            return i;
    return 0;
}

} // namespace

// The array is indexed by the kind's value, so the captions follow the order of the Kind values,
// not the print order.
QString ReportBandCaption(ReportBand::Kind kind)
{
    static const char *const captions[] = {"Title",        "Header",       "Detail", "Footer",
                                           "Group Header", "Group Footer", "Summary"};
    return QString::fromLatin1(captions[kind]);
}

std::span<const ReportBand::Kind> ReportBandsInPrintOrder()
{
    return kBandOrder;
}

// A path that is not a file, and any ScadaError from loading, both become EReadError naming the
// path; other exceptions pass through.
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
    // Memo, RichText, Calc and Image each appear twice, once unbound and once bound to a field,
    // and the last member tells the two apart.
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

// The default element for a palette entry at pos, 30 by 6 unless the kind needs another size.
// field is used only by data-bound entries, Field elements and Variables: a Variable made with
// field Point reads [Point], and one made without a field reads Variable.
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
        // A bound calculation sums its field, and an unbound one counts records.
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

// A new layout starts with header, detail and footer bands and the ReportLayout defaults for page
// and data.
ReportLayout EmptyReportLayout()
{
    ReportLayout l;
    l.name = QStringLiteral("Report");
    l.bands << ReportBand{ReportBand::Header, 15, {}} << ReportBand{ReportBand::Detail, 8, {}}
            << ReportBand{ReportBand::Footer, 10, {}};
    return l;
}

// Replaces the layout and starts afresh, with no history, no selection and no modification.
void ReportDesignSession::setReport(const ReportLayout &layout, const QString &file)
{
    m_layout = layout;
    m_file = file;
    m_undo.clear();
    m_redo.clear();
    m_undoTag.clear();
    m_modified = false;
    m_band = m_element = -1;
}

bool ReportDesignSession::hasSelectedElement() const
{
    return validBand(m_band) && m_element >= 0 && m_element < m_layout.bands[m_band].elements.size();
}

// A band out of range clears both indexes, and an element past the band's end clears the element.
// Any change of selection clears the merge tag, so the next edit starts a new undo step.
void ReportDesignSession::select(int band, int element)
{
    if (!validBand(band))
        band = element = -1;
    else if (element >= m_layout.bands[band].elements.size())
        element = -1;
    if (band != m_band || element != m_element)
        m_undoTag.clear();
    m_band = band;
    m_element = element;
}

// Two changeElement calls tagged the same on one element make a single step, and undo then returns
// to the state before the first of them. Past kUndoSteps snapshots the oldest is dropped, and
// every new step clears redo.
void ReportDesignSession::pushUndo(const QString &mergeTag)
{
    if (!mergeTag.isEmpty() && mergeTag == m_undoTag)
        return; // one step for a run of changes to the same property
    m_undo.append(Step{m_layout, m_band, m_element});
    if (m_undo.size() > kUndoSteps)
        m_undo.removeFirst();
    m_redo.clear();
    m_undoTag = mergeTag;
}

bool ReportDesignSession::insertElement(int band, const ReportElement &e)
{
    if (!validBand(band))
        return false;
    pushUndo();
    m_layout.bands[band].elements << e;
    m_band = band;
    m_element = int(m_layout.bands[band].elements.size()) - 1;
    edited();
    return true;
}

bool ReportDesignSession::changeElement(int band, int element, const ReportElement &e, const QString &mergeTag)
{
    // An element equal to the current one changes nothing and leaves the history alone.
    if (!validBand(band) || element < 0 || element >= m_layout.bands[band].elements.size() ||
        m_layout.bands[band].elements[element] == e)
        return false;
    pushUndo(mergeTag);
    m_layout.bands[band].elements[element] = e;
    edited();
    return true;
}

bool ReportDesignSession::changeBandHeight(int band, double height, const QString &mergeTag)
{
    if (!validBand(band) || height <= 0 || m_layout.bands[band].height == height)
        return false;
    pushUndo(mergeTag);
    m_layout.bands[band].height = height;
    edited();
    return true;
}

bool ReportDesignSession::changePage(const QSizeF &size, double margin, const QString &mergeTag)
{
    if (size == m_layout.pageSize && margin == m_layout.margin)
        return false;
    pushUndo(mergeTag);
    m_layout.pageSize = size;
    m_layout.margin = margin;
    edited();
    return true;
}

bool ReportDesignSession::setBandPresent(ReportBand::Kind kind, bool present)
{
    const bool has = m_layout.band(kind) != nullptr;
    if (has == present)
        return false;
    pushUndo();
    if (present) {
        // A new band goes before the first band that prints after it. Adding Summary to Header,
        // Detail, Footer (ranks 1, 3, 6) stops at Footer, giving Header, Detail, Summary, Footer.
        // The new band starts 10 high.
        int at = 0;
        while (at < m_layout.bands.size() && bandRank(m_layout.bands[at].kind) < bandRank(kind))
            ++at;
        m_layout.bands.insert(at, ReportBand{kind, 10, {}});
    } else {
        // Only the first band of that kind is removed.
        for (int i = 0; i < m_layout.bands.size(); ++i)
            if (m_layout.bands[i].kind == kind) {
                m_layout.bands.removeAt(i);
                break;
            }
    }
    // Band indexes may have shifted, so the selection is cleared.
    m_band = m_element = -1;
    edited();
    return true;
}

bool ReportDesignSession::setDataSettings(const ReportDataSettings &s)
{
    // Refused while allowDataSettings is false, just as when the settings are unchanged.
    if (!allowDataSettings || s == m_layout.data)
        return false;
    pushUndo();
    m_layout.data = s;
    edited();
    return true;
}

bool ReportDesignSession::deleteSelected()
{
    if (!hasSelectedElement())
        return false;
    pushUndo();
    // The band stays selected; only the element selection is cleared.
    m_layout.bands[m_band].elements.removeAt(m_element);
    m_element = -1;
    edited();
    return true;
}

// Takes the element out, gives it rect and appends it to toBand, which then holds the selection.
// When band equals toBand, the element moves to the end of the same band.
bool ReportDesignSession::moveElementToBand(int band, int element, int toBand, const QRectF &rect)
{
    if (!validBand(band) || !validBand(toBand) || element < 0 || element >= m_layout.bands[band].elements.size())
        return false;
    ReportElement e = m_layout.bands[band].elements.takeAt(element);
    e.rect = rect;
    m_layout.bands[toBand].elements << e;
    m_band = toBand;
    m_element = int(m_layout.bands[toBand].elements.size()) - 1;
    edited();
    return true;
}

bool ReportDesignSession::undo()
{
    return restore(m_undo, m_redo);
}

bool ReportDesignSession::redo()
{
    return restore(m_redo, m_undo);
}

bool ReportDesignSession::restore(QList<Step> &from, QList<Step> &to)
{
    if (from.isEmpty())
        return false;
    // The current state goes onto the other stack, so an undo followed by a redo comes back to it.
    to.append(Step{m_layout, m_band, m_element});
    const Step step = from.takeLast();
    m_layout = step.layout;
    m_undoTag.clear();
    m_band = m_element = -1;
    // select checks the saved indexes against the restored layout before keeping them.
    select(step.band, step.element);
    edited();
    return true;
}

QStringList ReportDesignSession::availableFields(const Database &db) const
{
    // A field list given in the layout takes precedence. Otherwise this returns the table's fields
    // if the database has that table, and an empty list if not.
    if (!m_layout.data.fields.isEmpty())
        return m_layout.data.fields;
    QStringList out;
    if (!m_layout.data.table.isEmpty() && db.hasTable(m_layout.data.table))
        for (const FieldDef &f : db.layout(m_layout.data.table).fields)
            out << f.name;
    return out;
}

} // namespace scada
