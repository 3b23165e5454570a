#pragma once
// The picture designer window "Draw picture": a page area showing the
// document of a DesignerSession, the object tools, selection, moving with
// the mouse and keys, and the file and edit commands. Created once and
// reused; each Start shows a fresh "Untitled" document, modal to its parent
// through open(), so that the caller's event loop (and the station's
// polling and recording) goes on.

#include "pictures/DesignerSession.h"

#include <QDialog>
#include <memory>

class QScrollArea;
class QAction;
class QActionGroup;

namespace scada {

class ObjectEditorRegistry;
class DesignerPageArea;

// The file dialogs, starting in the program directory with the filter
// "Designer documents (*.pdc)".
class DialogFileChooser : public DesignerFileChooser {
public:
    explicit DialogFileChooser(QWidget *parent) : m_parent(parent) {}
    QString openDocument(const QString &startDir) override;
    QString saveDocument(const QString &startDir, const QString &currentName) override;

private:
    QWidget *m_parent;
};

struct DesignerOptions {
    bool GridShow = true;
    bool GridAlign = true;
    int GridSize = kDefaultGridSize;
    int Units = 0;
    bool GrayButtons = false;
    bool EditAfterInsert = true;
};

// "Designer.ini" in the program directory, group "Form/FormDrawPicture";
// a grid size below 1 reads as 4.
DesignerOptions ReadDesignerOptions(const QString &programDir);
void WriteDesignerOptions(const QString &programDir, const DesignerOptions &o);

class TFormDrawPicture : public QDialog {
    Q_OBJECT
public:
    // files may be null: the standard file dialogs are used.
    TFormDrawPicture(const QString &programDir, Prompt &prompt, const ObjectEditorRegistry &editors,
                     DesignerFileChooser *files = nullptr, QWidget *parent = nullptr);
    ~TFormDrawPicture() override;

    // A fresh "Untitled" document, shown modally to the parent with open().
    void Start();

    DesignerSession &session() { return *m_session; }
    DesignerOptions &options() { return m_options; }
    // The type code of the current insertion tool; -1 for the select tool.
    void setTool(int typeCode, bool repeat = false);
    int tool() const { return m_tool; }
    QWidget *pageArea() const;
    void pageChanged();

    // Commands, as the menus run them.
    void newDocument();
    void openDocument();
    void saveDocument();
    void saveDocumentAs();
    void editSelected();
    void undo();
    void redo();
    void selectAll();
    void bringToFront();
    void sendToBack();
    // Aligns, spreads or centres the selection (recorded for undo).
    void alignSelected(AlignKind kind);

    void done(int r) override;

private:
    friend class DesignerPageArea;
    void buildMenus();
    void updateCaption();

    QString m_programDir;
    Prompt &m_prompt;
    const ObjectEditorRegistry &m_editors;
    std::unique_ptr<DialogFileChooser> m_ownFiles;
    std::unique_ptr<DesignerSession> m_session;
    DesignerOptions m_options;
    int m_tool = -1;
    bool m_repeat = false;
    QScrollArea *m_scroll = nullptr;
    DesignerPageArea *m_page = nullptr;
    QActionGroup *m_tools = nullptr;
    QAction *m_gridShow = nullptr;
    QAction *m_gridAlign = nullptr;
};

} // namespace scada
