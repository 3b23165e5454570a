#pragma once
// The editors the picture designer opens for an object, by the object's type
// code. The main window owns one registry and hands it to the designer; the
// features that provide editors (the configuration windows) add theirs at
// start, so that the designer needs to know none of them.

#include <QHash>

#include <functional>

class QWidget;

namespace scada {

class TfrView;

class ObjectEditorRegistry {
public:
    // Shows the editor for obj (modal to parent); true when the engineer
    // confirmed and obj was changed, false when nothing changed.
    using Editor = std::function<bool(QWidget *parent, TfrView &obj)>;

    // A later editor for the same type code replaces the earlier one.
    void add(int typeCode, Editor editor) { m_editors.insert(typeCode, std::move(editor)); }
    bool has(int typeCode) const { return m_editors.contains(typeCode); }
    // Runs the editor of obj's type; false when there is none.
    bool edit(QWidget *parent, TfrView &obj) const;

private:
    QHash<int, Editor> m_editors;
};

} // namespace scada
