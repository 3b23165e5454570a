#pragma once
// The report designer's session without a window: the layout being edited,
// its file and modified flag, the selection, the editing rules (insert,
// change, band heights, bands present in print order, data settings, delete,
// move between bands) and an undo/redo stack. The report designer window
// shows it and forwards the user's commands to it, as the picture designer's
// window does with its session.

#include "reports/ReportEngine.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <span>

namespace scada {

class Database;

// Reads a layout to design. Throws EReadError with the operator's texts:
// "File" + path + " not exist!" for a missing file and "Failed to load
// file:" + path + " !" for one that cannot be read or is not a layout.
ReportLayout LoadLayoutForDesign(const QString &path);

// What the palette inserts: the element kinds, the data-bound ones
// (dataBound: the element takes its content from a field) included.
struct ReportPaletteEntry {
    const char *objectName;
    const char *caption;
    ReportElement::Kind kind;
    bool dataBound;
};
const QList<ReportPaletteEntry> &ReportPalette();
// A new element of a palette entry at pos (mm in its band), default size.
// A data-bound entry takes field (the first field of the data, say).
ReportElement NewPaletteElement(const ReportPaletteEntry &entry, const QPointF &pos, const QString &field = {});
// The band kinds in the order they print (and are drawn).
std::span<const ReportBand::Kind> ReportBandsInPrintOrder();
// "Title", "Header", ... "Summary".
QString ReportBandCaption(ReportBand::Kind kind);
// An empty report: a header, a detail and a footer band, no data.
ReportLayout EmptyReportLayout();

class ReportDesignSession {
public:
    static constexpr int kUndoSteps = 200;

    const ReportLayout &layout() const { return m_layout; }
    // The layout for an edit made in place (a drag): beginEdit() first,
    // edited() after.
    ReportLayout &editableLayout() { return m_layout; }
    QString fileName() const { return m_file; }
    void setFileName(const QString &file) { m_file = file; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // Whether the data settings may change.
    bool allowDataSettings = true;

    // A layout to edit from file (empty: not saved yet); no undo, not modified.
    void setReport(const ReportLayout &layout, const QString &file);

    // The selection: a band, and an element of it (-1: the band itself);
    // band -1: the page. select() keeps it within the layout.
    int selectedBand() const { return m_band; }
    int selectedElement() const { return m_element; }
    bool hasSelectedElement() const;
    void select(int band, int element);

    // The edits; each returns whether the layout changed (and an undo step
    // was kept). Changes with the same non-empty mergeTag in a row are one
    // step (typing in one property).
    bool insertElement(int band, const ReportElement &e);
    bool changeElement(int band, int element, const ReportElement &e, const QString &mergeTag = {});
    bool changeBandHeight(int band, double height, const QString &mergeTag = {});
    bool changePage(const QSizeF &size, double margin, const QString &mergeTag = {});
    // Adds or removes the band of a kind (bands keep their print order).
    bool setBandPresent(ReportBand::Kind kind, bool present);
    bool setDataSettings(const ReportDataSettings &s);
    // Deletes the selected element (a band goes through setBandPresent).
    bool deleteSelected();
    // Moves an element to another band, keeping its place on the page (part
    // of the drag that beginEdit() opened).
    bool moveElementToBand(int band, int element, int toBand, const QRectF &rect);

    // Opens an undo step for an edit made in place.
    void beginEdit() { pushUndo(); }
    // Marks the layout changed after an edit.
    void edited() { m_modified = true; }
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // Each returns whether it stepped.
    bool undo();
    bool redo();

    // The fields an element can take: the data settings' fields, or all of
    // the table's when none are chosen.
    QStringList availableFields(const Database &db) const;

private:
    struct Step {
        ReportLayout layout;
        int band, element;
    };
    void pushUndo(const QString &mergeTag = {});
    // Takes the last step of from back into the layout, keeping the present one in to.
    bool restore(QList<Step> &from, QList<Step> &to);
    bool validBand(int band) const { return band >= 0 && band < m_layout.bands.size(); }

    ReportLayout m_layout = EmptyReportLayout();
    QString m_file;
    bool m_modified = false;
    int m_band = -1;
    int m_element = -1;
    QList<Step> m_undo;
    QList<Step> m_redo;
    QString m_undoTag;
};

} // namespace scada
