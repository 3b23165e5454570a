#pragma once
// The designer's document session without a window: the document, its name
// and modified flag, the background colour written into the picture file,
// the selection, the clipboard, undo and redo, and New, Open, Save, Save As
// and closing with their questions. The window shows it and forwards the
// user's commands to it.

#include "designer/DesignerDocument.h"
#include "designer/DesignerEditing.h"
#include "designer/DesignerTools.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <set>

namespace scada {

class Prompt;

// The file dialogs of the designer; empty when cancelled.
class DesignerFileChooser {
public:
    virtual ~DesignerFileChooser() = default;
    virtual QString openDocument(const QString &startDir) = 0;
    virtual QString saveDocument(const QString &startDir, const QString &currentName) = 0;
};

inline const QString kUntitled = QStringLiteral("Untitled");

class DesignerSession {
public:
    DesignerSession(Prompt &prompt, DesignerFileChooser &files, QString programDir);

    DesignerDocument Doc;
    QString DocumentName = kUntitled;
    bool Modified = false;
    // White until a page option is confirmed; Open takes the colour of the
    // picture file beside the document when its header reads.
    uint32_t BackColor = 0xFFFFFF;
    // Identifiers of the selected objects.
    std::set<int> Selection;
    ObjectList Clipboard;
    DesignerUndo Undo{Doc.Objects};
    // The attributes new objects take; they survive New, Open and Reset.
    DesignerDefaults Defaults;

    // Each returns whether it happened (false when the user cancelled or a
    // save failed).
    bool New();
    bool Open();
    // path: a designer document, or a picture file whose document is beside it.
    bool OpenFile(const QString &path);
    bool Save();
    bool SaveAs();
    // Asks whether to save a modified document; true when the designer may close.
    bool ConfirmClose() { return askToSave(); }

    std::vector<TfrView *> SelectedObjects() const;
    std::vector<int> SelectedPositions() const;
    void Copy();
    // Copy, then delete the selection except instruments (which Paste never
    // brings back).
    void Cut();
    void DeleteSelection();
    // Moves the clipboard copies so that their common top-left corner is at
    // topLeft and appends copies of them (instruments excepted) as the new
    // selection.
    void Paste(QPoint topLeft);
    // Adds an object made by the factory at rect, with the defaults for new
    // objects, as the only selection.
    TfrView *Insert(int typeCode, const QRect &rect);
    // Sets ObjectName, Left, Top, Width or Height of the object with the given
    // identifier from typed text (recorded for undo). False, and nothing
    // changed, for another property, a value that is not a whole number, or
    // a name that is empty or taken by another object.
    bool SetObjectProperty(int objectId, const QString &property, const QString &text);
    // Records the change fn makes to the selected objects for undo and sets
    // the modified flag; nothing when nothing is selected or fn returns false.
    template <class Fn> bool ChangeSelection(Fn fn)
    {
        const std::vector<int> positions = SelectedPositions();
        if (positions.empty())
            return false;
        Undo.Begin(positions);
        if (!fn(SelectedObjects()))
            return false;
        Undo.Commit();
        Modified = true;
        return true;
    }
    void MarkChanged() { Modified = true; }
    // Whether this showing of the designer wrote the picture file at path.
    bool SavedPicture(const QString &path) const;
    // Resets for a new showing of the designer.
    void Reset();

private:
    bool askToSave();
    bool saveTo(const QString &path);

    Prompt &m_prompt;
    DesignerFileChooser &m_files;
    QString m_programDir;
    QStringList m_savedPictures; // absolute paths, this showing
};

} // namespace scada
