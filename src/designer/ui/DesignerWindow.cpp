// Over 700 lines: the designer window builds its menus, tool bars, docks, keys and pop-up menu over one
// session and forwards each command to it; the rules themselves are in designer/.
#include "designer/ui/DesignerWindow.h"

#include "designer/ObjectEditors.h"
#include "live/ui/LiveControls.h"
#include "live/ui/LivePicture.h"
#include "platform/Prompt.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/Widgets.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <map>

namespace scada {

namespace {

// The first entry lists both extensions; openDocument and saveDocument use the same filter.
const QString kDocumentFilter =
    QStringLiteral("Pictures (*.pic *.pdc);;Designer documents (*.pdc);;Pictures without designer document (*.pic)");
// Every option is kept in this group of Designer.ini in the program directory; reading and writing
// must use the same group.
const QString kOptionsGroup = QStringLiteral("Form/FormDrawPicture");

QString optionsPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("Designer.ini"));
}

// Right and bottom are summed in 64 bits, so a large Left plus Width cannot overflow before
// BoundedRect takes them.
QRect rectOf(const TfrView &v)
{
    return BoundedRect(v.Left, v.Top, qint64(v.Left) + v.Width, qint64(v.Top) + v.Height);
}

// The inverse of rectOf: handle drags and moves change an object only through this.
void setObjectRect(TfrView &v, const QRect &r)
{
    v.Left = r.left(), v.Top = r.top(), v.Width = r.width(), v.Height = r.height();
}

// The lines of an object in a plain text box.
bool editLines(QWidget *parent, TfrView &v)
{
    // Runs its own modal loop with exec. The object changes only on OK, and the text is split on
    // newlines, so a trailing newline adds an empty last line.
    QDialog d(parent);
    d.setObjectName(QStringLiteral("TextEditDlg"));
    d.setWindowTitle(QStringLiteral("Text"));
    auto *text = new QPlainTextEdit(&d);
    text->setObjectName(QStringLiteral("TextEdit"));
    text->setPlainText(v.Lines.join(QLatin1Char('\n')));
    auto *box = OkCancelButtons(&d);
    auto *l = new QVBoxLayout(&d);
    l->addWidget(text);
    l->addWidget(box);
    if (d.exec() != QDialog::Accepted)
        return false;
    v.Lines = text->toPlainText().split(QLatin1Char('\n'));
    return true;
}

} // namespace

// Starts in startDir with no title; returns an empty string when cancelled.
QString DialogFileChooser::openDocument(const QString &startDir)
{
    return QFileDialog::getOpenFileName(m_parent, QString(), startDir, kDocumentFilter);
}

// With a current name the dialog starts at that file, otherwise in startDir.
QString DialogFileChooser::saveDocument(const QString &startDir, const QString &currentName)
{
    return QFileDialog::getSaveFileName(m_parent, QString(), currentName.isEmpty() ? startDir : currentName,
                                        kDocumentFilter);
}

// Missing keys keep the DesignerOptions defaults. The grid size goes through UsableGridSize and is
// capped at 100 to match the option dialog, e.g. a stored 250 becomes at most 100. Units outside 0
// to 2 become 0.
DesignerOptions ReadDesignerOptions(const QString &programDir)
{
    QSettings s(optionsPath(programDir), QSettings::IniFormat);
    s.beginGroup(kOptionsGroup);
    DesignerOptions o;
    o.GridShow = s.value("GridShow", o.GridShow).toBool();
    o.GridAlign = s.value("GridAlign", o.GridAlign).toBool();
    o.GridSize = std::min(100, UsableGridSize(s.value("GridSize", o.GridSize).toInt()));
    o.Units = s.value("Units", o.Units).toInt();
    if (o.Units < 0 || o.Units > 2)
        o.Units = 0;
    o.GrayButtons = s.value("GrayButtons", o.GrayButtons).toBool();
    o.EditAfterInsert = s.value("EditAfterInsert", o.EditAfterInsert).toBool();
    return o;
}

// All six keys are written each time; QSettings writes the file when s goes out of scope.
void WriteDesignerOptions(const QString &programDir, const DesignerOptions &o)
{
    QSettings s(optionsPath(programDir), QSettings::IniFormat);
    s.beginGroup(kOptionsGroup);
    s.setValue("GridShow", o.GridShow);
    s.setValue("GridAlign", o.GridAlign);
    s.setValue("GridSize", o.GridSize);
    s.setValue("Units", o.Units);
    s.setValue("GrayButtons", o.GrayButtons);
    s.setValue("EditAfterInsert", o.EditAfterInsert);
}

// The page: page colour, grid, every object painted by itself, handles of
// the selection, and the mouse and keys on it.
class DesignerPageArea : public QWidget {
public:
    // Has no parent until the scroll area takes it with setWidget. Strong focus lets it receive
    // arrows and Enter, and mouse tracking sends moves without a button held, so the units panel
    // follows the pointer.
    explicit DesignerPageArea(TFormDrawPicture &form) : QWidget(nullptr), m_form(form)
    {
        setObjectName(QStringLiteral("PageArea"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    // Paints in stacking order: the page colour, the grid dots, then the objects from first (back)
    // to last (front), then the selection handles and the rubber band on top.
    void paintEvent(QPaintEvent *e) override
    {
        DesignerSession &s = m_form.session();
        QPainter p(this);
        p.setClipRect(e->rect());
        p.fillRect(rect(), toQColor(s.Doc.Page.Color));
        const DesignerOptions &o = m_form.options();
        // Dots start at the last grid multiple at or before the exposed area, e.g. with grid 8 and
        // an exposed left of 21 the first column is 16, so any partial repaint lines up with the
        // page grid.
        if (o.GridShow && o.GridSize >= 4) {
            p.setPen(QColor(Qt::gray));
            const QRect r = e->rect();
            for (int y = r.top() / o.GridSize * o.GridSize; y <= r.bottom(); y += o.GridSize)
                for (int x = r.left() / o.GridSize * o.GridSize; x <= r.right(); x += o.GridSize)
                    p.drawPoint(x, y);
        }
        for (const auto &obj : s.Doc.Objects) {
            // save and restore keep one object's pen, brush or transform from reaching the next.
            p.save();
            try {
                // Run charts and GIFs as the live picture shows them, so
                // that what is drawn over them is seen in its place.
                const QPixmap live = m_form.liveLook(*obj);
                if (!live.isNull()) {
                    p.drawPixmap(obj->Left, obj->Top, live);
                } else {
                    PaintContext ctx(p);
                    obj->Paint(ctx);
                }
            } catch (const std::exception &) {
                // an object that cannot paint leaves the others drawn
            }
            p.restore();
        }
        const auto sel = s.SelectedObjects();
        p.setPen(Qt::NoPen);
        // Black handles mark a single selection and dark grey ones several; each handle is a 5 by
        // 5 square centred on its point.
        p.setBrush(sel.size() == 1 ? QColor(Qt::black) : QColor(Qt::darkGray));
        for (TfrView *v : sel)
            for (const QPoint &c : HandlePoints(rectOf(*v)))
                p.drawRect(QRect(c - QPoint(2, 2), QSize(5, 5)));
        if (m_band) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.drawRect(QRect(m_press, m_last).normalized());
        }
    }

    // Searches from the last object, which is painted on top, so a click picks the frontmost
    // object whose clip region holds the point; nullptr when none does.
    TfrView *hit(QPoint at) const
    {
        const auto &objs = m_form.session().Doc.Objects;
        for (auto it = objs.rbegin(); it != objs.rend(); ++it)
            if ((*it)->ClipRegion(false).contains(at))
                return it->get();
        return nullptr;
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        DesignerSession &s = m_form.session();
        // Both points are reset, so a move or a band measures from this press.
        m_press = m_last = e->position().toPoint();
        m_moving = m_band = false;
        m_handle = Handle::None;
        if (e->button() == Qt::RightButton) {
            // selects as a click does, then the pop-up menu
            TfrView *v = hit(m_press);
            if (!v)
                s.Selection.clear();
            else if (!s.Selection.count(v->ObjectId))
                s.Selection = {v->ObjectId};
            // The selection is updated before the menu is built, because the menu's entries depend
            // on it.
            m_form.selectionChanged();
            m_form.popupMenu(e->globalPosition().toPoint());
            return;
        }
        // With an insertion tool the press only records the start point and mouseReleaseEvent
        // inserts the object; buttons other than left do nothing more.
        if (m_form.tool() >= 0 || e->button() != Qt::LeftButton)
            return;
        const auto mods = e->modifiers();
        // Handles count only without Shift or Ctrl and only on selected objects; the first
        // selected object with a handle under the pointer wins.
        if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) {
            for (TfrView *v : s.SelectedObjects()) {
                const Handle h = HandleAt(rectOf(*v), m_press);
                if (h != Handle::None) {
                    m_handle = h;
                    break;
                }
            }
        }
        // A handle press starts a resize: startChange records the selected rectangles and opens an
        // undo step.
        if (m_handle != Handle::None) {
            startChange();
            return;
        }
        // Ctrl ignores objects under the pointer and always starts a band; Shift keeps the current
        // selection instead of clearing it.
        TfrView *v = (mods & Qt::ControlModifier) ? nullptr : hit(m_press);
        if (!v) {
            if (!(mods & Qt::ShiftModifier))
                s.Selection.clear();
            m_band = true;
        } else if (mods & Qt::ShiftModifier) {
            // Shift-click toggles: erase returns 0 when the object was not selected, and then it
            // is added.
            if (!s.Selection.erase(v->ObjectId))
                s.Selection.insert(v->ObjectId);
        } else {
            // Pressing on an object that is already selected keeps the whole selection, so all of
            // it moves together.
            if (!s.Selection.count(v->ObjectId))
                s.Selection = {v->ObjectId};
            startChange();
            m_moving = true;
        }
        m_form.selectionChanged();
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint at = e->position().toPoint();
        m_form.updateUnits(at);
        const QPoint d = at - m_press;
        // Each object is placed from its start rectangle plus the total offset from the press, not
        // from its last position, so no error builds up over many moves. Objects without a
        // recorded start are skipped.
        if (m_handle != Handle::None || m_moving) {
            QRegion dirty;
            for (TfrView *v : m_form.session().SelectedObjects()) {
                const auto start = m_start.find(v->ObjectId);
                if (start == m_start.end())
                    continue;
                // The old and the new rectangle, widened by 8 pixels to take in the handles, are
                // both repainted, so no handle is left behind.
                dirty += rectOf(*v).adjusted(-8, -8, 8, 8);
                if (m_handle != Handle::None)
                    setObjectRect(*v, ResizedRect(start->second, m_handle, d));
                else
                    setObjectRect(*v, start->second.translated(d));
                dirty += rectOf(*v).adjusted(-8, -8, 8, 8);
            }
            update(dirty);
        } else if (m_band) {
            // Repaints the union of the previous and the new band, each with a 2 pixel margin for
            // the dotted outline.
            update(QRect(m_press, m_last).normalized().adjusted(-2, -2, 2, 2) |
                   QRect(m_press, at).normalized().adjusted(-2, -2, 2, 2));
        }
        m_last = at;
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        DesignerSession &s = m_form.session();
        const QPoint at = e->position().toPoint();
        if (m_form.tool() >= 0 && e->button() == Qt::LeftButton) {
            const DesignerOptions &o = m_form.options();
            // The new object's rectangle comes from the press and release points, the grid
            // settings and the default font size.
            const QRect r =
                InsertionRect(m_press, at, m_form.tool(), o.GridAlign, o.GridSize, s.Defaults.Font.FontSize);
            TfrView *v = s.Insert(m_form.tool(), r);
            // Without repeat (a tool chosen without Shift) the tool goes back to Select after one
            // insertion.
            if (!m_form.m_repeat)
                m_form.setTool(-1);
            m_form.changed();
            // v is null when Insert made no object, and then no editor opens.
            if (v && o.EditAfterInsert)
                m_form.editSelected();
            return;
        }
        // Only a drag that ends away from the press commits the undo step and marks the document
        // modified.
        if (m_moving || m_handle != Handle::None) {
            if (at != m_press) {
                s.Undo.Commit();
                s.MarkChanged();
            }
        } else if (m_band) {
            // The band adds every object whose rectangle touches it even partly; without Shift the
            // selection was cleared at the press.
            const QRect band = QRect(m_press, at).normalized();
            for (const auto &v : s.Doc.Objects)
                if (band.intersects(rectOf(*v)))
                    s.Selection.insert(v->ObjectId);
        }
        m_moving = m_band = false;
        m_handle = Handle::None;
        m_start.clear();
        m_form.changed();
    }

    // The press that comes before a double click has already selected the object under the
    // pointer, so this edits that object.
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && m_form.tool() < 0)
            m_form.editSelected();
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        DesignerSession &s = m_form.session();
        QPoint d;
        ArrowDirection dir{};
        switch (e->key()) {
        case Qt::Key_Left:
            d = {-1, 0}, dir = ArrowDirection::Left;
            break;
        case Qt::Key_Right:
            d = {1, 0}, dir = ArrowDirection::Right;
            break;
        case Qt::Key_Up:
            d = {0, -1}, dir = ArrowDirection::Up;
            break;
        case Qt::Key_Down:
            d = {0, 1}, dir = ArrowDirection::Down;
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Page keys scroll the view by 200 pixels and leave the selection alone.
            QScrollBar *bar = m_form.scrollArea()->verticalScrollBar();
            bar->setValue(bar->value() + (e->key() == Qt::Key_PageUp ? -200 : 200));
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Ctrl+Enter opens the plain text box for the lines; Enter alone opens the object's
            // own editor.
            if (e->modifiers() & Qt::ControlModifier)
                m_form.editSelectedText();
            else
                m_form.editSelected();
            return;
        default:
            // Other keys go to the base class, which passes them on to the parent.
            QWidget::keyPressEvent(e);
            return;
        }
        // Ctrl moves the selection by one pixel and Shift resizes it; with both held the move
        // wins.
        const bool move = e->modifiers() & Qt::ControlModifier;
        const bool size = e->modifiers() & Qt::ShiftModifier;
        if (!move && !size) {
            // an arrow alone goes to the nearest object in its direction
            if (s.Selection.size() == 1) {
                const auto objs = s.Doc.ObjectPointers();
                // SelectedPositions gives the selected object's index in the document's object
                // list, the index NearestObject starts from.
                const int from = s.SelectedPositions().front();
                const int to = NearestObject(objs, from, dir);
                if (to >= 0) {
                    s.Selection = {objs[size_t(to)]->ObjectId};
                    m_form.changed();
                }
            }
            return;
        }
        // Width and height stop at 0, e.g. Shift+Left on a width of 0 leaves it at 0.
        s.ChangeSelection([&](const std::vector<TfrView *> &sel) {
            for (TfrView *v : sel) {
                if (move)
                    v->Left += d.x(), v->Top += d.y();
                else
                    v->Width = std::max(0, v->Width + d.x()), v->Height = std::max(0, v->Height + d.y());
            }
            return true;
        });
        m_form.changed();
    }

private:
    // Records each selected rectangle by object id as the base for a drag and opens an undo step
    // over their positions; mouseReleaseEvent commits it.
    void startChange()
    {
        DesignerSession &s = m_form.session();
        m_start.clear();
        for (TfrView *v : s.SelectedObjects())
            m_start[v->ObjectId] = rectOf(*v);
        s.Undo.Begin(s.SelectedPositions());
    }

    TFormDrawPicture &m_form;
    // m_press is where the current press started; m_last is the previous pointer position, used to
    // repaint the old band.
    QPoint m_press, m_last;
    // m_moving marks a drag of the selection and m_band a rubber band; at most one of them, or a
    // handle resize, is active.
    bool m_moving = false, m_band = false;
    Handle m_handle = Handle::None;
    // Rectangles of the selected objects at the press, by object id; filled by startChange and
    // cleared on release.
    std::map<int, QRect> m_start;
};

// The colour chooser, printer list and text editor default to the standard colour dialog, the
// installed printer names and the plain text box.
TFormDrawPicture::TFormDrawPicture(const QString &programDir, Prompt &prompt, const ObjectEditorRegistry &editors,
                                   DesignerFileChooser *files, QWidget *parent)
    : QDialog(parent), m_programDir(programDir), m_prompt(prompt), m_editors(editors), m_colors(DialogColor),
      m_printers([] { return QPrinterInfo::availablePrinterNames(); }), m_textEditor(editLines)
{
    setObjectName(QStringLiteral("FormDrawPicture"));
    setWindowTitle(QStringLiteral("Draw picture"));
    // The own chooser is always made; m_files forwards to the given chooser, or to this one when
    // files is null.
    m_ownFiles = std::make_unique<DialogFileChooser>(this);
    m_files.target = files ? files : m_ownFiles.get();
    // The session gets m_files, not files itself, so a later setFileChooser reaches it without
    // making a new session.
    m_session = std::make_unique<DesignerSession>(prompt, m_files, programDir);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // a main window inside the dialog carries the tool bars, the dock and
    // the status bar
    m_main = new QMainWindow(this);
    // a main window is a window of its own; this one is a part of the dialog
    m_main->setWindowFlags(Qt::Widget);
    // setWindowFlags hides the widget, so it has to be shown again.
    m_main->show();
    m_main->setObjectName(QStringLiteral("DesignerMain"));
    m_scroll = new QScrollArea(m_main);
    m_scroll->setObjectName(QStringLiteral("ScrollBox"));
    // The page area holds a reference to this window and reaches the session and the options
    // through it.
    m_page = new DesignerPageArea(*this);
    m_scroll->setWidget(m_page);
    m_main->setCentralWidget(m_scroll);
    auto *status = new QStatusBar(m_main);
    status->setObjectName(QStringLiteral("StatusBar"));
    m_unitsPanel = new QLabel(status);
    m_unitsPanel->setObjectName(QStringLiteral("UnitsPanel"));
    m_unitsPanel->setMinimumWidth(220);
    m_namePanel = new QLabel(status);
    m_namePanel->setObjectName(QStringLiteral("NamePanel"));
    status->addWidget(m_unitsPanel);
    status->addWidget(m_namePanel, 1);
    m_main->setStatusBar(status);
    layout->addWidget(m_main);
    // Tool bars and the inspector come before the menus, because buildMenus finds the tool bars by
    // object name and uses m_inspectDock to fill Show Tools.
    buildToolBars();
    buildInspector();
    buildMenus();
    resize(1200, 800);
    // Sizes the page area to the document's page and refreshes every view.
    pageChanged();
}

TFormDrawPicture::~TFormDrawPicture() = default;

void TFormDrawPicture::setFileChooser(DesignerFileChooser *files)
{
    // A null chooser switches back to the standard file dialogs.
    m_files.target = files ? files : m_ownFiles.get();
}

QWidget *TFormDrawPicture::pageArea() const
{
    return m_page;
}

void TFormDrawPicture::buildToolBars()
{
    auto bar = [this](const char *name, const char *title) {
        auto *t = new QToolBar(QString::fromLatin1(title), m_main);
        t->setObjectName(QString::fromLatin1(name));
        m_main->addToolBar(t);
        return t;
    };
    // The caption shows on the button and the hint as tool and status tip; an empty caption shows
    // the hint.
    auto button = [this](QToolBar *t, const QString &hint, auto fn, const QString &caption = {}) {
        QAction *a = t->addAction(caption.isEmpty() ? hint : caption);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };

    // the standard tool bar
    QToolBar *std = bar("StandardToolbar", "Standard Toolbar");
    button(std, QStringLiteral("New picture"), [this] { newDocument(); })->setObjectName("NewBtn");
    button(std, QStringLiteral("Openpicture"), [this] { openDocument(); })->setObjectName("OpenBtn");
    button(std, QStringLiteral("Save picture"), [this] { saveDocument(); })->setObjectName("SaveBtn");
    QAction *preview = button(std, QStringLiteral("Preview"), [] {});
    preview->setObjectName("PreviewBtn");
    preview->setEnabled(false);
    QAction *pageBtn = button(std, QStringLiteral("Page option"), [this] { showPageOptions(); });
    pageBtn->setObjectName("PageOptionBtn");
    pageBtn->setVisible(false);
    button(
        std, QStringLiteral("Close draw"), [this] { reject(); }, QStringLiteral("Close"))
        ->setObjectName("CloseBtn");
    std->addSeparator();
    button(std, QStringLiteral("Cut"), [this] { cut(); })->setObjectName("CutBtn");
    button(std, QStringLiteral("Copy"), [this] { copy(); })->setObjectName("CopyBtn");
    button(std, QStringLiteral("Paste"), [this] { paste(); })->setObjectName("PasteBtn");
    button(std, QStringLiteral("Selete all"), [this] { selectAll(); })->setObjectName("SelectAllBtn");
    button(std, QStringLiteral("Bring to front"), [this] { bringToFront(); })->setObjectName("BringToFrontBtn");
    button(std, QStringLiteral("Send to back"), [this] { sendToBack(); })->setObjectName("SendToBackBtn");
    button(std, QStringLiteral("Undo"), [this] { undo(); })->setObjectName("UndoBtn");
    button(std, QStringLiteral("ReDo"), [this] { redo(); })->setObjectName("RedoBtn");
    std->addSeparator();
    // The check state goes straight into m_options, which hideEvent writes to the options file.
    m_gridShow = button(std, QStringLiteral("Show Grid"), [this](bool on) {
        m_options.GridShow = on;
        m_page->update();
    });
    m_gridShow->setObjectName("GridShowBtn");
    m_gridShow->setCheckable(true);
    m_gridShow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Snapping is used at the next insertion, so nothing needs repainting.
    m_gridAlign = button(std, QStringLiteral("Spacing"), [this](bool on) { m_options.GridAlign = on; });
    m_gridAlign->setObjectName("GridAlignBtn");
    m_gridAlign->setCheckable(true);
    m_gridAlign->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    button(std, QStringLiteral("Align to grid"), [this] { alignToGrid(); })->setObjectName("AlignToGridBtn");
    for (const char *name : {"AddPageBtn", "DeletePageBtn"}) {
        QAction *a = std->addAction(QString::fromLatin1(name));
        a->setObjectName(name);
        a->setEnabled(false);
        a->setVisible(false);
    }
    button(std, QStringLiteral("Help"), [] {})->setObjectName("HelpBtn");

    // the object tools
    // the object and align tools on a second row, the label and area tool
    // bars on a third, so that every button shows on a page-wide window
    m_main->addToolBarBreak();
    QToolBar *tools = bar("ObjectToolbar", "Object Toolbar");
    m_tools = new QActionGroup(this);
    // Code -1 is the select tool; every other code is the type code Insert gets.
    struct Tool {
        int code;
        const char *hint, *name;
    } const toolList[] = {{-1, "Select", "SelectTool"},
                          {gtMemo, "Show  text or analog", "MemoTool"},
                          {gtPicture, "Bmp or image", "PictureTool"},
                          {gtLine, "Line", "LineTool"},
                          {gtYx, "Show  digital", "YxTool"},
                          {gtHot, "Design  Hot", "HotTool"},
                          {gtFtu, "Design QEL", "FtuTool"},
                          {gtWmf, "Vectorgraph", "WmfTool"},
                          {gtRunChart, "Design Chart", "RunChartTool"},
                          {gtGif, "Design Gif", "GifTool"},
                          {gtNewShape, "Design Shape", "ShapeTool"},
                          {gtIoComp, "Instrument", "IoCompTool"}};
    for (const Tool &t : toolList) {
        // the unit tool is named with the unit word ("QEL")
        QAction *a = tools->addAction(QString::fromLatin1(t.hint));
        a->setObjectName(QString::fromLatin1(t.name));
        a->setToolTip(QString::fromLatin1(t.hint));
        a->setCheckable(true);
        // setTool checks the button whose data matches the tool, so a tool set from code shows on
        // the bar too.
        a->setData(t.code);
        a->setChecked(t.code == -1);
        m_tools->addAction(a);
        // Holding Shift while choosing a tool keeps it after each insertion.
        connect(a, &QAction::triggered, this,
                [this, code = t.code] { setTool(code, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    }

    // the label tool bar, for texts
    m_main->addToolBarBreak();
    QToolBar *label = bar("LabelToolbar", "Label Toolbar");
    m_fontName = new QFontComboBox(label);
    m_fontName->setObjectName(QStringLiteral("FontNameBox"));
    m_fontName->setToolTip(QStringLiteral("Font name"));
    label->addWidget(m_fontName);
    // m_updating is set while updateInspector shows the selection's font, so showing it does not
    // apply it back.
    connect(m_fontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        if (!m_updating)
            applyStyle(StyleSetting::FontName, 0, f.family());
    });
    m_fontSize = new QComboBox(label);
    m_fontSize->setObjectName(QStringLiteral("FontSizeBox"));
    m_fontSize->setToolTip(QStringLiteral("Font size"));
    m_fontSize->setEditable(true);
    m_fontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(size));
    label->addWidget(m_fontSize);
    // activated fires only on the user's choice, not when updateInspector sets the text.
    connect(m_fontSize, &QComboBox::activated, this,
            [this](int i) { applyStyle(StyleSetting::FontSize, m_fontSize->itemText(i).toInt()); });
    // Typed sizes apply on Return; text that is not a number is ignored, and ApplyStyle refuses
    // sizes out of range.
    connect(m_fontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        const int size = m_fontSize->currentText().trimmed().toInt(&ok);
        if (ok)
            applyStyle(StyleSetting::FontSize, size);
    });
    // kind: 0 sets the value, 1 toggles (the checked state is the value),
    // 2 asks for a colour
    struct Style {
        StyleSetting setting;
        int64_t value;
        const char *hint, *name;
        int kind;
    };
    // Each action is kept under setting * 64 + value, e.g. the vertical centre button under 8 * 64
    // + 8 = 520; updateInspector uses the same key to check the button that matches the selection,
    // so values must stay below 64.
    auto styleButtons = [&](QToolBar *t, std::initializer_list<Style> list, QActionGroup *group = nullptr) {
        for (const Style &st : list) {
            QAction *a = t->addAction(QString::fromLatin1(st.hint));
            a->setObjectName(QString::fromLatin1(st.name));
            a->setToolTip(QString::fromLatin1(st.hint));
            // Toggles and grouped buttons are checkable; a group makes its buttons exclusive.
            a->setCheckable(st.kind == 1 || group);
            if (group)
                group->addAction(a);
            m_styleActions.insert(int(st.setting) * 64 + int(st.value), a);
            connect(a, &QAction::triggered, this, [this, st](bool on) {
                // The colour chooser starts from 0, and a cancel applies nothing.
                if (st.kind == 2) {
                    if (const auto c = m_colors(this, 0))
                        applyStyle(st.setting, *c);
                } else {
                    // A toggle applies its new checked state as 0 or 1; other buttons apply their
                    // fixed value.
                    applyStyle(st.setting, st.kind == 1 ? int64_t(on) : st.value);
                }
            });
        }
    };
    styleButtons(label, {{StyleSetting::Bold, 0, "Bold", "BoldBtn", 1},
                         {StyleSetting::Italic, 0, "Italic", "ItalicBtn", 1},
                         {StyleSetting::Underline, 0, "Underline", "UnderlineBtn", 1},
                         {StyleSetting::FontColor, 0, "Font color", "FontColorBtn", 2}});
    auto *halign = new QActionGroup(this);
    styleButtons(label,
                 {{StyleSetting::HAlign, 0, "Left align", "AlignLeftBtn", 0},
                  {StyleSetting::HAlign, 1, "Right align", "AlignRightBtn", 0},
                  {StyleSetting::HAlign, 2, "Center align", "AlignCenterBtn", 0},
                  {StyleSetting::HAlign, 3, "Justify", "AlignJustifyBtn", 0}},
                 halign);
    styleButtons(label, {{StyleSetting::Rotate, 0, "Rotate 90", "RotateBtn", 1}});
    auto *valign = new QActionGroup(this);
    styleButtons(label,
                 {{StyleSetting::VAlign, 0, "Top align", "VAlignTopBtn", 0},
                  {StyleSetting::VAlign, 8, "Vertical center", "VAlignCenterBtn", 0},
                  {StyleSetting::VAlign, 16, "Bottom align", "VAlignBottomBtn", 0}},
                 valign);
    styleButtons(label, {{StyleSetting::HighlightColor, 0, "Highlight", "HighlightBtn", 2}});

    // the area tool bar, for every object
    QToolBar *area = bar("AreaToolbar", "Area toolbar");
    styleButtons(area, {{StyleSetting::BorderTop, 0, "Top line", "FrameTopBtn", 1},
                        {StyleSetting::BorderLeft, 0, "Left line", "FrameLeftBtn", 1},
                        {StyleSetting::BorderBottom, 0, "Bottom line", "FrameBottomBtn", 1},
                        {StyleSetting::BorderRight, 0, "Right line", "FrameRightBtn", 1},
                        {StyleSetting::BorderAll, 0, "All frame lines", "FrameAllBtn", 0},
                        {StyleSetting::BorderNone, 0, "No frame", "FrameNoneBtn", 0},
                        {StyleSetting::BackColor, 0, "Background color", "BackColorBtn", 2},
                        {StyleSetting::BorderColor, 0, "Frame color", "FrameColorBtn", 2}});
    // BorderAll and BorderNone have value 0, so their key is the setting times 64.
    m_styleActions.value(int(StyleSetting::BorderAll) * 64)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_styleActions.value(int(StyleSetting::BorderNone) * 64)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    m_borderWidth = new QLineEdit(area);
    m_borderWidth->setObjectName(QStringLiteral("FrameWidthEdit"));
    m_borderWidth->setToolTip(QStringLiteral("Frame width"));
    // The validator keeps typed widths within 0 to 1000, the range ApplyStyle takes.
    m_borderWidth->setValidator(new QIntValidator(0, 1000, m_borderWidth));
    m_borderWidth->setMaximumWidth(48);
    area->addWidget(m_borderWidth);
    connect(m_borderWidth, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const int w = m_borderWidth->text().toInt(&ok);
        if (ok && !m_updating)
            applyStyle(StyleSetting::BorderWidth, w);
    });
    // Ctrl+1 to Ctrl+9 set the border width of the selection
    for (int n = 1; n <= 9; ++n) {
        auto *a = new QAction(this);
        a->setObjectName(QStringLiteral("FrameWidth%1").arg(n));
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
        // The keys work only while focus is inside this window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, n] {
            // With nothing selected the keys do nothing, so unlike the width box they never change
            // the defaults.
            if (!m_session->Selection.empty())
                applyStyle(StyleSetting::BorderWidth, n);
        });
        addAction(a);
    }

    // the align tool bar
    m_main->addToolBarBreak();
    QToolBar *align = bar("AlignToolbar", "Align Toolbar");
    struct AlignItem {
        AlignKind kind;
        const char *text, *caption, *name;
    } const alignList[] = {{AlignKind::Lefts, "Align left edges", "Lefts", "AlignLeftsBtn"},
                           {AlignKind::HCenters, "Align horizontal centers", "H centers", "AlignHCentersBtn"},
                           {AlignKind::Rights, "Align right edges", "Rights", "AlignRightsBtn"},
                           {AlignKind::Tops, "Align tops", "Tops", "AlignTopsBtn"},
                           {AlignKind::VCenters, "Align vertical centers", "V centers", "AlignVCentersBtn"},
                           {AlignKind::Bottoms, "Align bottoms", "Bottoms", "AlignBottomsBtn"},
                           {AlignKind::SpreadH, "Space equally horizontally", "Space H", "SpreadHBtn"},
                           {AlignKind::SpreadV, "Space equally vertically", "Space V", "SpreadVBtn"},
                           {AlignKind::CenterH, "Center horizontally in window", "Center H", "CenterHBtn"},
                           {AlignKind::CenterV, "Center vertically in window", "Center V", "CenterVBtn"}};
    // Each button shows the short caption, has the long text as its tip and passes its kind to
    // alignSelected.
    for (const AlignItem &item : alignList)
        button(
            align, QString::fromLatin1(item.text), [this, kind = item.kind] { alignSelected(kind); },
            QString::fromLatin1(item.caption))
            ->setObjectName(item.name);

    // the report tools: not part of the picture designer
    QToolBar *tool = bar("ToolToolbar", "Tool");
    QAction *db = tool->addAction(QStringLiteral("Insert DB fields"));
    db->setObjectName("InsertDBFieldsBtn");
    db->setEnabled(false);
}

// Five editable rows in the order of props, from ObjectName to Height, which updateInspector fills
// in the same order; each row passes its property name to inspectorEdited when editing finishes.
// All other stored attributes go to a read-only text box.
void TFormDrawPicture::buildInspector()
{
    m_inspectDock = new QDockWidget(QStringLiteral("Objects Inspect"), m_main);
    m_inspectDock->setObjectName(QStringLiteral("ObjectsInspect"));
    auto *w = new QWidget(m_inspectDock);
    auto *form = new QFormLayout(w);
    static const char *const props[] = {"ObjectName", "Left", "Top", "Width", "Height"};
    for (int i = 0; i < 5; ++i) {
        auto *e = new QLineEdit(w);
        e->setObjectName(QStringLiteral("Inspect") + QString::fromLatin1(props[i]));
        form->addRow(QString::fromLatin1(props[i]), e);
        m_inspect[i] = e;
        connect(e, &QLineEdit::editingFinished, this,
                [this, e, p = QString::fromLatin1(props[i])] { inspectorEdited(p, e); });
    }
    m_inspectRest = new QPlainTextEdit(w);
    m_inspectRest->setObjectName(QStringLiteral("InspectOther"));
    m_inspectRest->setReadOnly(true);
    form->addRow(m_inspectRest);
    m_inspectDock->setWidget(w);
    m_main->addDockWidget(Qt::RightDockWidgetArea, m_inspectDock);
}

void TFormDrawPicture::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar goes on the dialog's own layout, above the embedded main window.
    layout()->setMenuBar(bar);
    auto act = [this](QMenu *m, const QString &text, auto fn, const QList<QKeySequence> &keys = {}) {
        QAction *a = m->addAction(text);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    auto key = [](QKeyCombination k) { return QList<QKeySequence>{QKeySequence(k)}; };
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    act(
        file, QStringLiteral("New"), [this] { newDocument(); }, key(Qt::CTRL | Qt::Key_N));
    act(
        file, QStringLiteral("Open"), [this] { openDocument(); }, key(Qt::CTRL | Qt::Key_O));
    act(
        file, QStringLiteral("Save"), [this] { saveDocument(); }, key(Qt::CTRL | Qt::Key_S));
    act(file, QStringLiteral("Save as..."), [this] { saveDocumentAs(); });
    QAction *view = act(
        file, QStringLiteral("View"), [] {}, key(Qt::CTRL | Qt::Key_P));
    view->setEnabled(false);
    file->addAction(QStringLiteral("Variant List"))->setEnabled(false);
    act(file, QStringLiteral("Chart Option"), [this] { showPictureOptions(); });
    act(file, QStringLiteral("Page Option"), [this] { showPageOptions(); });
    file->addSeparator();
    act(file, QStringLiteral("Exit"), [this] { reject(); });

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    act(edit, QStringLiteral("Cut"), [this] { cut(); },
        {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    act(edit, QStringLiteral("Copy"), [this] { copy(); },
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    act(edit, QStringLiteral("Paste"), [this] { paste(); },
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    act(
        edit, QStringLiteral("Delete"), [this] { deleteSelected(); }, key(Qt::Key_Delete));
    act(
        edit, QStringLiteral("Select all"), [this] { selectAll(); }, key(Qt::CTRL | Qt::Key_A));
    act(edit, QStringLiteral("Edit"), [this] { editSelected(); });
    edit->addSeparator();
    act(edit, QStringLiteral("Bring to front"), [this] { bringToFront(); });
    act(edit, QStringLiteral("Send to back"), [this] { sendToBack(); });
    edit->addSeparator();
    act(
        edit, QStringLiteral("UnDo"), [this] { undo(); }, key(Qt::CTRL | Qt::Key_Z));
    act(
        edit, QStringLiteral("ReDo"), [this] { redo(); }, key(Qt::CTRL | Qt::Key_Y));
    edit->addSeparator();
    edit->addAction(QStringLiteral("Add Page"))->setEnabled(false);
    edit->addAction(QStringLiteral("Delete Page"))->setEnabled(false);

    QMenu *tools = bar->addMenu(QStringLiteral("Tools"));
    m_showTools = tools->addMenu(QStringLiteral("Show Tools"));
    for (const char *name :
         {"StandardToolbar", "LabelToolbar", "AreaToolbar", "ObjectToolbar", "AlignToolbar", "ToolToolbar"}) {
        // Each tool bar is found by the object name given in buildToolBars, so the two names must
        // stay the same; findChild returns null for an unknown name.
        auto *t = m_main->findChild<QToolBar *>(QString::fromLatin1(name));
        m_showTools->addAction(t->toggleViewAction());
    }
    m_showTools->addAction(m_inspectDock->toggleViewAction());
    QMenu *tool = tools->addMenu(QStringLiteral("Tool"));
    tool->addAction(QStringLiteral("Insert DB fields"))->setEnabled(false);
    act(tools, QStringLiteral("Option"), [this] { showOptions(); });

    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    act(help, QStringLiteral("About"), [this] { showAbout(); });
}

// Checks the button whose data is typeCode, and the action group unchecks the others; a code no
// button carries changes no button. The cross cursor marks an insertion tool.
void TFormDrawPicture::setTool(int typeCode, bool repeat)
{
    m_tool = typeCode;
    m_repeat = repeat;
    for (QAction *a : m_tools->actions())
        if (a->data().toInt() == typeCode)
            a->setChecked(true);
    m_page->setCursor(typeCode >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TFormDrawPicture::pageChanged()
{
    // PageToPixels turns the page's stored width and height into the area's size, so the scroll
    // bars cover the whole page.
    m_page->resize(PageToPixels(m_session->Doc.Page.Width, m_session->Doc.Page.Height));
    changed();
}

// Refreshes every view of the session: page, caption, inspector and units panel; commands call it
// after any change.
void TFormDrawPicture::changed()
{
    m_page->update();
    updateCaption();
    updateInspector();
    updateUnits();
}

void TFormDrawPicture::selectionChanged()
{
    changed();
}

void TFormDrawPicture::updateCaption()
{
    setWindowTitle(QStringLiteral("Draw picture"));
    // The name panel shows the document name with " *" while it is modified; the title itself
    // stays fixed.
    m_namePanel->setText(m_session->DocumentName + (m_session->Modified ? QStringLiteral(" *") : QString()));
}

// With one object selected the panel shows its position and size; otherwise the pointer position,
// or only the unit name when at.x() is negative.
void TFormDrawPicture::updateUnits(QPoint at)
{
    static const char *const unitNames[] = {"pixels", "mm", "inches"};
    const int units = qBound(0, m_options.Units, 2);
    const auto sel = m_session->SelectedObjects();
    QString text;
    if (sel.size() == 1) {
        const TfrView &v = *sel.front();
        text = QStringLiteral("%1; %2  %3 x %4")
                   .arg(UnitText(v.Left, units), UnitText(v.Top, units), UnitText(v.Width, units),
                        UnitText(v.Height, units));
    } else if (at.x() >= 0) {
        text = QStringLiteral("%1; %2").arg(UnitText(at.x(), units), UnitText(at.y(), units));
    }
    m_unitsPanel->setText(text + QLatin1Char(' ') + QString::fromLatin1(unitNames[units]));
}

void TFormDrawPicture::updateInspector()
{
    const auto sel = m_session->SelectedObjects();
    const TfrView *v = sel.size() == 1 ? sel.front() : nullptr;
    // m_updating makes the signals raised while the widgets are filled do nothing.
    m_updating = true;
    const QString values[] = {v ? v->ObjectName : QString(), v ? QString::number(v->Left) : QString(),
                              v ? QString::number(v->Top) : QString(), v ? QString::number(v->Width) : QString(),
                              v ? QString::number(v->Height) : QString()};
    for (int i = 0; i < 5; ++i) {
        // A box being typed in keeps its text, so a refresh does not overwrite it; with no single
        // selection every box is cleared and disabled.
        if (!m_inspect[i]->hasFocus() || !v)
            m_inspect[i]->setText(values[i]);
        m_inspect[i]->setEnabled(v != nullptr);
    }
    QString rest;
    if (v) {
        const QJsonObject attrs = v->StoredAttributes();
        rest = QStringLiteral("Class: ") + QString::fromLatin1(v->ClassName()) + QLatin1Char('\n');
        // The class and the five attributes shown above are skipped; arrays and objects show as
        // compact JSON on one line, other values as their variant text.
        for (auto it = attrs.begin(); it != attrs.end(); ++it) {
            if (it.key() == QLatin1String("class") || it.key() == QLatin1String("ObjectName") ||
                it.key() == QLatin1String("Left") || it.key() == QLatin1String("Top") ||
                it.key() == QLatin1String("Width") || it.key() == QLatin1String("Height"))
                continue;
            const QJsonValue value = it.value();
            QString shown;
            if (value.isArray())
                shown = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
            else if (value.isObject())
                shown = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
            else
                shown = value.toVariant().toString();
            rest += it.key() + QStringLiteral(": ") + shown + QLatin1Char('\n');
        }
    }
    // Set only on change, so the text box keeps its scroll position over refreshes.
    if (m_inspectRest->toPlainText() != rest)
        m_inspectRest->setPlainText(rest);

    // the tool bars show the single selected object's attributes; a text its
    // own font, anything else the font new texts take
    auto check = [this](StyleSetting s, int value, bool on) {
        if (QAction *a = m_styleActions.value(int(s) * 64 + value))
            a->setChecked(on);
    };
    const DesignerDefaults &d = m_session->Defaults;
    const uint16_t border = v ? v->Border : d.Border;
    // A border above 0xF is not a side mask, and then no side button is checked; within it top is
    // 8, left 4, bottom 2, right 1, e.g. 10 checks top and bottom.
    const bool sides = border <= 0xF;
    check(StyleSetting::BorderTop, 0, sides && (border & 8));
    check(StyleSetting::BorderLeft, 0, sides && (border & 4));
    check(StyleSetting::BorderBottom, 0, sides && (border & 2));
    check(StyleSetting::BorderRight, 0, sides && (border & 1));
    m_borderWidth->setText(QString::number(v ? v->BorderWidth : d.BorderWidth));
    // Only texts have a font and alignment; for any other object, or none, the bars show the
    // defaults new texts take.
    const auto *m = dynamic_cast<const TfrMemoView *>(v);
    const FontAttrs &font = m ? m->Font : d.Font;
    const int32_t alignment = m ? m->Alignment : d.Alignment;
    // Font style bits are italic 1, bold 2 and underline 4.
    check(StyleSetting::Bold, 0, font.FontStyle & 2);
    check(StyleSetting::Italic, 0, font.FontStyle & 1);
    check(StyleSetting::Underline, 0, font.FontStyle & 4);
    // Alignment holds horizontal alignment in bits 0 and 1, rotation in bit 2 and vertical
    // alignment in bits 3 and 4, e.g. 13 checks right align, rotate and vertical centre.
    check(StyleSetting::HAlign, alignment & 3, true);
    check(StyleSetting::Rotate, 0, alignment & 4);
    check(StyleSetting::VAlign, alignment & 24, true);
    m_fontName->setCurrentFont(QFont(font.FontName));
    m_fontSize->setEditText(QString::number(font.FontSize));
    m_updating = false;
}

void TFormDrawPicture::inspectorEdited(const QString &property, QLineEdit *edit)
{
    // Ignored during a refresh, and unless exactly one object is selected.
    if (m_updating)
        return;
    const auto sel = m_session->SelectedObjects();
    if (sel.size() != 1)
        return;
    // a value that cannot be taken (a name in use, not a number) is shown
    // back as it was
    m_session->SetObjectProperty(sel.front()->ObjectId, property, edit->text());
    // The focus is dropped because the next refresh skips a focused box; so a refused value is
    // replaced by the stored one.
    edit->clearFocus();
    changed();
}

// Resets the session, then opens the designer document beside the shown picture when there is one,
// otherwise starts on the reset document. open() shows the window without a nested event loop, so
// Start returns at once.
void TFormDrawPicture::Start(const QString &shownPicture)
{
    m_session->Reset();
    // The picture on display, when it has its designer document.
    if (!shownPicture.isEmpty()) {
        const QString pic = QDir(m_programDir).filePath(shownPicture);
        if (QFileInfo::exists(DesignerPathFor(pic)))
            m_session->OpenFile(DesignerPathFor(pic));
    }
    updateCaption();
    setTool(-1);
    pageChanged();
    open();
}

void TFormDrawPicture::showEvent(QShowEvent *e)
{
    // Options are read on every show and written on every hide, so the file holds the state the
    // window was last closed with.
    m_options = ReadDesignerOptions(m_programDir);
    optionsChanged();
    QDialog::showEvent(e);
}

void TFormDrawPicture::optionsChanged()
{
    m_gridShow->setChecked(m_options.GridShow);
    m_gridAlign->setChecked(m_options.GridAlign);
    // "GrayButtons": tool buttons grey until pointed at
    const QString sheet =
        m_options.GrayButtons
            ? QStringLiteral("QToolButton { color: gray; } QToolButton:hover { color: palette(text); }")
            : QString();
    for (QToolBar *t : m_main->findChildren<QToolBar *>())
        t->setStyleSheet(sheet);
    changed();
}

void TFormDrawPicture::hideEvent(QHideEvent *e)
{
    WriteDesignerOptions(m_programDir, m_options);
    QDialog::hideEvent(e);
}

// Every way of closing, Close, Exit, Escape or the window's close button, passes through here;
// when ConfirmClose returns false the window stays open.
void TFormDrawPicture::done(int r)
{
    if (!m_session->ConfirmClose())
        return;
    QDialog::done(r);
}

void TFormDrawPicture::newDocument()
{
    m_session->New();
    // A new or opened document can have another page size, hence pageChanged rather than changed.
    pageChanged();
}

void TFormDrawPicture::openDocument()
{
    m_session->Open();
    pageChanged();
}

void TFormDrawPicture::saveDocument()
{
    if (m_session->Save())
        showSaved();
    // The caption is updated whether or not saving succeeded.
    updateCaption();
}

void TFormDrawPicture::saveDocumentAs()
{
    if (m_session->SaveAs())
        showSaved();
    updateCaption();
}

void TFormDrawPicture::showSaved()
{
    // Shows the designer document's file name and the picture name PicturePathFor derives from it
    // for 10 seconds.
    m_main->statusBar()->showMessage(QStringLiteral("Saved %1 and %2")
                                         .arg(QFileInfo(m_session->DocumentName).fileName(),
                                              QFileInfo(PicturePathFor(m_session->DocumentName)).fileName()),
                                     10000);
}

void TFormDrawPicture::editSelected()
{
    const auto sel = m_session->SelectedObjects();
    if (sel.size() != 1)
        return;
    TfrView &v = *sel.front();
    const std::vector<int> pos = m_session->SelectedPositions();
    // The undo step is opened before the editor runs and committed only when the editor reports a
    // change.
    m_session->Undo.Begin(pos);
    bool edited = false;
    // A registered editor comes first; a gtOle object without one gets the plain text box, and any
    // other type without one does nothing.
    if (m_editors.has(v.TypeCode))
        edited = m_editors.edit(this, v);
    else if (v.TypeCode == gtOle)
        edited = m_textEditor(this, v);
    if (edited) {
        m_session->Undo.Commit();
        m_session->MarkChanged();
    }
    changed();
}

void TFormDrawPicture::editSelectedText()
{
    // The lambda returns whether anything changed: false unless exactly one object is selected and
    // the text box was confirmed.
    m_session->ChangeSelection(
        [this](const std::vector<TfrView *> &sel) { return sel.size() == 1 && m_textEditor(this, *sel.front()); });
    changed();
}

void TFormDrawPicture::alignSelected(AlignKind kind)
{
    m_session->ChangeSelection(
        [&](const std::vector<TfrView *> &sel) { return AlignObjects(sel, kind, m_page->size()); });
    changed();
}

void TFormDrawPicture::alignToGrid()
{
    m_session->ChangeSelection([this](const std::vector<TfrView *> &sel) {
        for (TfrView *v : sel)
            SnapToGrid(*v, m_options.GridSize);
        return true;
    });
    changed();
}

void TFormDrawPicture::applyStyle(StyleSetting setting, int64_t value, const QString &text)
{
    if (m_updating)
        return;
    // With nothing selected the setting only updates the defaults for new objects; otherwise it
    // changes the selection and the defaults together.
    if (m_session->Selection.empty()) {
        ApplyStyle({}, m_session->Defaults, setting, value, text);
    } else {
        m_session->ChangeSelection([&](const std::vector<TfrView *> &sel) {
            return ApplyStyle(sel, m_session->Defaults, setting, value, text);
        });
    }
    changed();
}

void TFormDrawPicture::undo()
{
    // The document is marked modified only when a step was actually undone.
    if (m_session->Undo.Undo())
        m_session->MarkChanged();
    changed();
}

void TFormDrawPicture::redo()
{
    if (m_session->Undo.Redo())
        m_session->MarkChanged();
    changed();
}

void TFormDrawPicture::selectAll()
{
    for (const auto &o : m_session->Doc.Objects)
        m_session->Selection.insert(o->ObjectId);
    changed();
}

void TFormDrawPicture::cut()
{
    m_session->Cut();
    changed();
}

void TFormDrawPicture::copy()
{
    // Copy changes neither the document nor the selection, so nothing is refreshed.
    m_session->Copy();
}

void TFormDrawPicture::paste()
{
    // the top-left of the visible part of the page, on the grid when scrolled
    QPoint at(m_scroll->horizontalScrollBar()->value(), m_scroll->verticalScrollBar()->value());
    const int g = UsableGridSize(m_options.GridSize);
    // Rounds to the nearest grid multiple, e.g. grid 8 and a scroll of 21 gives (21 + 4) / 8 * 8 =
    // 24.
    at = QPoint((at.x() + g / 2) / g * g, (at.y() + g / 2) / g * g);
    m_session->Paste(at);
    changed();
}

void TFormDrawPicture::deleteSelected()
{
    m_session->DeleteSelection();
    changed();
}

void TFormDrawPicture::bringToFront()
{
    auto &objs = m_session->Doc.Objects;
    if (m_session->Selection.empty())
        return;
    // The whole list is recorded because any position can change.
    m_session->Undo.BeginAll();
    // Unselected objects go first and selected ones after them, each group in its old order; later
    // objects paint on top, so the selection ends in front.
    std::stable_partition(objs.begin(), objs.end(),
                          [&](const auto &o) { return !m_session->Selection.count(o->ObjectId); });
    m_session->Undo.Commit();
    m_session->MarkChanged();
    changed();
}

void TFormDrawPicture::sendToBack()
{
    auto &objs = m_session->Doc.Objects;
    if (m_session->Selection.empty())
        return;
    m_session->Undo.BeginAll();
    // The reverse partition: selected objects first, that is at the back.
    std::stable_partition(objs.begin(), objs.end(),
                          [&](const auto &o) { return m_session->Selection.count(o->ObjectId) > 0; });
    m_session->Undo.Commit();
    m_session->MarkChanged();
    changed();
}

QPixmap TFormDrawPicture::liveLook(const TfrView &obj)
{
    const auto *chart = dynamic_cast<const TfrRunChartView *>(&obj);
    const auto *gif = dynamic_cast<const TfrGifView *>(&obj);
    // Only run charts and GIFs of positive size get a live image; a null pixmap makes paintEvent
    // call the object's own Paint.
    if ((!chart && !gif) || obj.Width <= 0 || obj.Height <= 0)
        return {};
    // The key joins class name, id and the stored attributes as compact JSON, so any attribute
    // change makes a new image.
    const QString key = QString::fromLatin1(obj.ClassName()) + QString::number(obj.ObjectId) +
                        QString::fromUtf8(QJsonDocument(obj.StoredAttributes()).toJson(QJsonDocument::Compact));
    const auto cached = m_liveLooks.constFind(key);
    if (cached != m_liveLooks.constEnd())
        return *cached;
    // Past 256 entries the whole cache is emptied at once.
    if (m_liveLooks.size() > 256)
        m_liveLooks.clear();
    // The live controls, made as the live picture makes them, on a holder
    // that is never shown.
    QWidget holder;
    QPixmap look;
    if (chart) {
        QWidget *c = CreateChartControl(*chart, &holder, m_points);
        look = c->grab();
    } else {
        GifControl *c = CreateGifControl(*gif, &holder, QDir(m_programDir).filePath(QStringLiteral("giflib")));
        // A GIF that cannot be loaded leaves look null, which is cached too, and paintEvent then
        // falls back to Paint.
        if (c->Movie() && c->Movie()->isValid()) {
            c->Movie()->jumpToFrame(0);
            look = c->grab();
        }
    }
    m_liveLooks.insert(key, look);
    return look;
}

QMenu *TFormDrawPicture::popupMenu(QPoint globalPos, bool show)
{
    // The previous menu is deleted, so one menu exists at a time; with show false the menu is
    // built and returned without showing.
    delete m_popup;
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    // Entries are enabled from the selection and the clipboard as they are when the menu is built.
    const bool any = !m_session->Selection.empty();
    auto add = [this](const QString &text, auto fn, bool enabled) {
        QAction *a = m_popup->addAction(text);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, fn);
    };
    add(
        QStringLiteral("Cut"), [this] { cut(); }, any);
    add(
        QStringLiteral("Copy"), [this] { copy(); }, any);
    add(
        QStringLiteral("Paste"), [this] { paste(); }, !m_session->Clipboard.empty());
    add(
        QStringLiteral("Delete"), [this] { deleteSelected(); }, any);
    add(
        QStringLiteral("Select all"), [this] { selectAll(); }, !m_session->Doc.Objects.empty());
    add(
        QStringLiteral("Edit"), [this] { editSelected(); }, m_session->Selection.size() == 1);
    m_popup->addSeparator();
    add(
        QStringLiteral("Bring to front"), [this] { bringToFront(); }, any);
    add(
        QStringLiteral("Send to back"), [this] { sendToBack(); }, any);
    const auto sel = m_session->SelectedObjects();
    // Class-specific check entries, present only when all selected objects share a class.
    const auto items = SelectionMenuItems(sel);
    if (!items.empty())
        m_popup->addSeparator();
    for (const DesignerMenuItem &item : items) {
        QAction *a = m_popup->addAction(item.Text);
        a->setCheckable(true);
        a->setChecked(MenuItemChecked(sel, item.Bit));
        connect(a, &QAction::triggered, this, [this, bit = item.Bit] {
            // Sets the bit on every selected object, or clears it from all when every one has it.
            m_session->ChangeSelection([bit](const std::vector<TfrView *> &s) {
                ToggleMenuItem(s, bit);
                return true;
            });
            changed();
        });
    }
    if (show)
        m_popup->popup(globalPos);
    return m_popup;
}

void TFormDrawPicture::showOptions()
{
    // open rather than exec: the result comes through accepted, and WA_DeleteOnClose frees the
    // dialog when it closes.
    auto *d = new DesignerOptionDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->load(m_options);
    connect(d, &QDialog::accepted, this, [this, d] {
        m_options = d->values();
        // Accepted options are written at once and applied to the tool bars and the page.
        WriteDesignerOptions(m_programDir, m_options);
        optionsChanged();
    });
    d->open();
}

void TFormDrawPicture::showPageOptions()
{
    auto *d = new PageOptionDialog(m_colors, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The background colour is kept on the session beside the page and goes into the dialog with
    // it.
    d->load(PageOptionsOf(m_session->Doc.Page, m_session->BackColor));
    connect(d, &QDialog::accepted, this, [this, d] {
        const PageOptionValues v = d->values();
        m_session->Doc.Page = ApplyPageOptions(m_session->Doc.Page, v);
        m_session->BackColor = v.Color;
        m_session->MarkChanged();
        // pageChanged because the paper size may have changed the page's size.
        pageChanged();
    });
    d->open();
}

void TFormDrawPicture::showPictureOptions()
{
    // The installed printers are asked for each time the dialog opens.
    auto *d = new PictureOptionDialog(m_printers(), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    DesignerDocument &doc = m_session->Doc;
    d->load(doc.OptionWord1, doc.OptionWord2, doc.Printer);
    connect(d, &QDialog::accepted, this, [this, d] {
        DesignerDocument &doc = m_session->Doc;
        doc.OptionWord1 = d->optionWord1();
        doc.OptionWord2 = d->optionWord2();
        doc.Printer = d->printer();
        m_session->MarkChanged();
        changed();
    });
    d->open();
}

void TFormDrawPicture::showAbout()
{
    auto *d = new DesignerAboutDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
}

std::unique_ptr<TFormDrawPicture> RegisterDesignerCommands(CommandTable &commands, const QString &programDir,
                                                           Prompt &prompt, const ObjectEditorRegistry &editors,
                                                           LivePicture &picture, QWidget *window)
{
    // The designer is made once; every "Draw tools" command restarts it on the picture shown at
    // that moment.
    auto designer = std::make_unique<TFormDrawPicture>(programDir, prompt, editors, nullptr, window);
    TFormDrawPicture *d = designer.get();
    QObject::connect(d, &QDialog::finished, window, [d, &picture] {
        const QString shown = picture.ShownFile();
        // When the designer closes, the live picture reloads quietly if the session's SavedPicture
        // reports true for the shown file.
        if (d->session().SavedPicture(shown))
            picture.OpenPictureQuietly(shown);
    });
    // "Draw tools" opens the picture on display.
    commands.connectCommand(QStringLiteral("MonitorDrawToolsCmd"), window,
                            [d, &picture] { d->Start(picture.ShownFile()); });
    return designer;
}

} // namespace scada
