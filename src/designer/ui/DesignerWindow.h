#pragma once
// The picture designer window "Draw picture": a page area showing the
// document of a DesignerSession, the tool bars and menus, selection, moving
// and resizing with the mouse and keys, the pop-up menu, the property
// inspector and the file and edit commands. Created once and reused; each
// Start shows a fresh "Untitled" document, modal to its parent through
// open(), so that the caller's event loop (and the station's polling and
// recording) goes on.

#include "designer/DesignerSession.h"
#include "designer/ui/DesignerDialogs.h"

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <functional>
#include <memory>

class QScrollArea;
class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QLabel;
class QLineEdit;
class QComboBox;
class QFontComboBox;
class QToolBar;
class QDockWidget;
class QPlainTextEdit;

namespace scada {

class CommandTable;
class LivePicture;
class ObjectEditorRegistry;
struct PointModel;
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

// "Designer.ini" in the program directory, group "Form/FormDrawPicture";
// a grid size below 1 reads as 4, one above 100 as 100.
DesignerOptions ReadDesignerOptions(const QString &programDir);
void WriteDesignerOptions(const QString &programDir, const DesignerOptions &o);

class TFormDrawPicture : public QDialog {
    Q_OBJECT
public:
    // files may be null: the standard file dialogs are used.
    TFormDrawPicture(const QString &programDir, Prompt &prompt, const ObjectEditorRegistry &editors,
                     DesignerFileChooser *files = nullptr, QWidget *parent = nullptr);
    ~TFormDrawPicture() override;

    // Shown modally to the parent with open(): the designer document of
    // shownPicture (a picture file, relative to the program folder or
    // absolute) when there is one, else a fresh "Untitled" document.
    void Start(const QString &shownPicture = {});

    DesignerSession &session() { return *m_session; }
    DesignerOptions &options() { return m_options; }
    // The type code of the current insertion tool; -1 for the select tool.
    void setTool(int typeCode, bool repeat = false);
    int tool() const { return m_tool; }
    QWidget *pageArea() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    void pageChanged();

    // Choosers the tests replace; null files returns to the file dialogs.
    void setFileChooser(DesignerFileChooser *files);
    void setColorChooser(ColorChooser c) { m_colors = std::move(c); }
    void setPrinterList(std::function<QStringList()> p) { m_printers = std::move(p); }
    // The text editor of Ctrl+Enter (and of objects of class code 40
    // without an editor): edits the object's lines; true when changed.
    void setTextEditor(std::function<bool(QWidget *, TfrView &)> e) { m_textEditor = std::move(e); }

    // Commands, as the menus run them.
    void newDocument();
    void openDocument();
    void saveDocument();
    void saveDocumentAs();
    void editSelected();
    void editSelectedText();
    void undo();
    void redo();
    void selectAll();
    void bringToFront();
    void sendToBack();
    void cut();
    void copy();
    void paste();
    void deleteSelected();
    void alignToGrid();
    // Aligns, spreads or centres the selection (recorded for undo).
    void alignSelected(AlignKind kind);
    // A label or area tool bar setting for the selection, remembered for new
    // objects (recorded for undo).
    void applyStyle(StyleSetting setting, int64_t value, const QString &text = {});
    // The pop-up menu of the page for the current selection; shown at pos
    // with popup() when show is set.
    QMenu *popupMenu(QPoint globalPos = {}, bool show = true);
    // Opens "Option", "Page option", "Picture option" or "About......" with
    // open(); what is confirmed is applied when they close.
    void showOptions();
    void showPageOptions();
    void showPictureOptions();
    void showAbout();
    // Called after the selection or the objects changed.
    void selectionChanged();

    void done(int r) override;

    // The point model that names a run chart's series as the live picture
    // does (null: the chart shows its axes only).
    void setPointModel(const PointModel *points) { m_points = points; }
    // A run chart or GIF as the live picture shows it (chart with axes and
    // series, first frame of the GIF); null pixmap for other objects or a
    // GIF that cannot be read. Cached per object and attributes.
    QPixmap liveLook(const TfrView &obj);

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    friend class DesignerPageArea;
    void buildMenus();
    void buildToolBars();
    void buildInspector();
    void updateCaption();
    void updateInspector();
    void updateUnits(QPoint at = {-1, -1});
    void inspectorEdited(const QString &property, QLineEdit *edit);
    void changed();
    void optionsChanged();
    // "Saved ..." in the status bar after a save.
    void showSaved();

    QString m_programDir;
    const PointModel *m_points = nullptr;
    QHash<QString, QPixmap> m_liveLooks;
    Prompt &m_prompt;
    const ObjectEditorRegistry &m_editors;
    // The session asks the chooser set last.
    struct ForwardingChooser : DesignerFileChooser {
        DesignerFileChooser *target = nullptr;
        QString openDocument(const QString &startDir) override { return target->openDocument(startDir); }
        QString saveDocument(const QString &startDir, const QString &currentName) override
        {
            return target->saveDocument(startDir, currentName);
        }
    };
    std::unique_ptr<DialogFileChooser> m_ownFiles;
    ForwardingChooser m_files;
    std::unique_ptr<DesignerSession> m_session;
    DesignerOptions m_options;
    ColorChooser m_colors;
    std::function<QStringList()> m_printers;
    std::function<bool(QWidget *, TfrView &)> m_textEditor;
    int m_tool = -1;
    bool m_repeat = false;
    QMainWindow *m_main = nullptr;
    QScrollArea *m_scroll = nullptr;
    DesignerPageArea *m_page = nullptr;
    QActionGroup *m_tools = nullptr;
    QAction *m_gridShow = nullptr;
    QAction *m_gridAlign = nullptr;
    QMenu *m_showTools = nullptr;
    QMenu *m_popup = nullptr;
    QLabel *m_unitsPanel = nullptr;
    QLabel *m_namePanel = nullptr;
    QFontComboBox *m_fontName = nullptr;
    QComboBox *m_fontSize = nullptr;
    QLineEdit *m_borderWidth = nullptr;
    QHash<int, QAction *> m_styleActions;
    QDockWidget *m_inspectDock = nullptr;
    QLineEdit *m_inspect[5] = {};
    QPlainTextEdit *m_inspectRest = nullptr;
    bool m_updating = false;
};

// Makes the designer window (parent window) and connects "Draw tools" to it.
// The designer only edits files, so polling and recording go on while it is
// open; when it closes, the live picture reloads if the designer saved the
// picture it shows.
std::unique_ptr<TFormDrawPicture> RegisterDesignerCommands(CommandTable &commands, const QString &programDir,
                                                           Prompt &prompt, const ObjectEditorRegistry &editors,
                                                           LivePicture &picture, QWidget *window);

} // namespace scada
