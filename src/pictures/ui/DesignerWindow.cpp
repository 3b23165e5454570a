/*
 * A Qt dialog for laying out the objects of a picture document, with a page widget that paints the
 * page colour, an optional dot grid, every object, handles on the selection and a dotted rubber
 * band. The page widget turns mouse and key input into selecting, moving, sizing and inserting
 * objects. TFormDrawPicture owns a DesignerSession holding the document, selection and undo, and
 * its menus and object toolbar call session operations and then repaint. Edits that move or change
 * objects call Undo.Begin with the selected positions, change the objects, then call Undo.Commit
 * and MarkChanged. Options come from an INI file in the program directory when Start runs and are
 * written back in done once the session agrees to close.
 */
#include "pictures/ui/DesignerWindow.h"

#include "pictures/ui/ObjectEditors.h"
#include "platform/Prompt.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

namespace scada {

namespace {

const QString kDocumentFilter = QStringLiteral("Designer documents (*.pdc)");
// Reads and writes both use this group, so stored option values round-trip between sessions.
const QString kOptionsGroup = QStringLiteral("Form/FormDrawPicture");

QString optionsPath(const QString &programDir)
{
    // The options file is Designer.ini inside the program directory.
    return QDir(programDir).filePath(QStringLiteral("Designer.ini"));
}

QRect rectOf(const TfrView &v)
{
    // Right and bottom are summed in qint64 so Left + Width cannot overflow int before BoundedRect
    // receives them; for example Left 10 and Width 20 give a right edge of 30.
    return BoundedRect(v.Left, v.Top, qint64(v.Left) + v.Width, qint64(v.Top) + v.Height);
}

} // namespace

QString DialogFileChooser::openDocument(const QString &startDir)
{
    return QFileDialog::getOpenFileName(m_parent, QString(), startDir, kDocumentFilter);
}

QString DialogFileChooser::saveDocument(const QString &startDir, const QString &currentName)
{
    // When a document already has a name, the save dialog starts from that name; otherwise it
    // starts from startDir.
    return QFileDialog::getSaveFileName(m_parent, QString(), currentName.isEmpty() ? startDir : currentName,
                                        kDocumentFilter);
}

DesignerOptions ReadDesignerOptions(const QString &programDir)
{
    // Each missing key falls back to the default member value of DesignerOptions.
    QSettings s(optionsPath(programDir), QSettings::IniFormat);
    s.beginGroup(kOptionsGroup);
    DesignerOptions o;
    o.GridShow = s.value("GridShow", o.GridShow).toBool();
    o.GridAlign = s.value("GridAlign", o.GridAlign).toBool();
    // The stored grid size is passed through UsableGridSize rather than used as read.
    o.GridSize = UsableGridSize(s.value("GridSize", o.GridSize).toInt());
    o.Units = s.value("Units", o.Units).toInt();
    o.GrayButtons = s.value("GrayButtons", o.GrayButtons).toBool();
    o.EditAfterInsert = s.value("EditAfterInsert", o.EditAfterInsert).toBool();
    return o;
}

void WriteDesignerOptions(const QString &programDir, const DesignerOptions &o)
{
    // Writes the same keys into the same group that ReadDesignerOptions reads; QSettings writes
    // them out at the latest when s is destroyed.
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
    // The widget has no parent until the scroll area adopts it. StrongFocus lets arrow keys reach
    // it, and with tracking off, mouseMoveEvent fires only while a button is held.
    explicit DesignerPageArea(TFormDrawPicture &form) : QWidget(nullptr), m_form(form)
    {
        setObjectName(QStringLiteral("PageArea"));
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }

    void paintEvent(QPaintEvent *) override
    {
        DesignerSession &s = m_form.session();
        QPainter p(this);
        // Page.Color keeps red in the low byte, green in the next and blue in the third; 0x0000FF
        // therefore fills the page red.
        p.fillRect(rect(), QColor(QRgb(qRgb(s.Doc.Page.Color & 0xFF, (s.Doc.Page.Color >> 8) & 0xFF,
                                            (s.Doc.Page.Color >> 16) & 0xFF))));
        const DesignerOptions &o = m_form.options();
        // The grid is drawn only when GridSize is at least 4, with a dot at each multiple of it;
        // GridSize 8 puts dots at 0, 8, 16 and so on.
        if (o.GridShow && o.GridSize >= 4) {
            p.setPen(QColor(Qt::gray));
            for (int y = 0; y < height(); y += o.GridSize)
                for (int x = 0; x < width(); x += o.GridSize)
                    p.drawPoint(x, y);
        }
        // Objects are painted in list order, so later objects lie on top. save and restore keep
        // one object's pen, brush or transform from leaking into the next.
        for (const auto &obj : s.Doc.Objects) {
            p.save();
            // An exception from one Paint is swallowed so the remaining objects and the handles
            // still get drawn.
            try {
                PaintContext ctx(p);
                obj->Paint(ctx);
            } catch (const std::exception &) {
                // an object that cannot paint leaves the others drawn
            }
            p.restore();
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Each handle is a 5×5 square centred on a corner, spanning c-(2,2) to c+(2,2).
        for (TfrView *v : s.SelectedObjects()) {
            const QRect r = rectOf(*v);
            for (const QPoint &c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
                p.drawRect(QRect(c - QPoint(2, 2), QSize(5, 5)));
        }
        if (m_band) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            // Normalizing lets the band be dragged up or left of the press point.
            p.drawRect(QRect(m_press, m_last).normalized());
        }
    }

    // Scans from the end of the list so the topmost painted object wins, matching the paint order;
    // returns nullptr on empty space.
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
        // Every press resets the drag state. With an insertion tool active only m_press is kept,
        // and the object is created on release.
        m_press = m_last = e->position().toPoint();
        m_moving = m_band = false;
        if (m_form.tool() >= 0 || e->button() != Qt::LeftButton)
            return;
        // Ctrl skips hit-testing, so a rubber band can start even over an object.
        TfrView *v = (e->modifiers() & Qt::ControlModifier) ? nullptr : hit(m_press);
        if (!v) {
            // Without Shift the band replaces the selection; with Shift it adds to it.
            if (!(e->modifiers() & Qt::ShiftModifier))
                s.Selection.clear();
            m_band = true;
        } else if (e->modifiers() & Qt::ShiftModifier) {
            // Shift+click toggles membership: erase returns 0 when the id was not selected, and
            // then it is inserted.
            if (!s.Selection.erase(v->ObjectId))
                s.Selection.insert(v->ObjectId);
        } else {
            // Pressing an already selected object keeps the whole selection so a group drag works.
            // Begin records positions before any movement.
            if (!s.Selection.count(v->ObjectId))
                s.Selection = {v->ObjectId};
            s.Undo.Begin(s.SelectedPositions());
            m_moving = true;
        }
        update();
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint at = e->position().toPoint();
        if (m_moving) {
            // The move uses the delta since the previous event, not since the press, so each event
            // adds only its new movement.
            const QPoint d = at - m_last;
            for (TfrView *v : m_form.session().SelectedObjects())
                v->Left += d.x(), v->Top += d.y();
        }
        m_last = at;
        if (m_moving || m_band)
            update();
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        DesignerSession &s = m_form.session();
        const QPoint at = e->position().toPoint();
        // InsertionRect builds the new object's rectangle from press and release points, the tool
        // code and the grid settings.
        if (m_form.tool() >= 0 && e->button() == Qt::LeftButton) {
            const DesignerOptions &o = m_form.options();
            int fontSize = 10;
            const QRect r = InsertionRect(m_press, at, m_form.tool(), o.GridAlign, o.GridSize, fontSize);
            // Insert may return null; the editor then stays closed even with EditAfterInsert set.
            TfrView *v = s.Insert(m_form.tool(), r);
            // The tool drops back to Select after one insertion unless Shift was held when the
            // tool was picked.
            if (!m_form.m_repeat)
                m_form.setTool(-1);
            update();
            if (v && o.EditAfterInsert)
                m_form.editSelected();
            return;
        }
        if (m_moving) {
            // A click that ends where it started commits no undo step and leaves the document
            // unmarked.
            if (at != m_press) {
                s.Undo.Commit();
                s.MarkChanged();
            }
        } else if (m_band) {
            // Band selection adds each object whose rectangle merely intersects the band, not only
            // ones fully inside.
            const QRect band = QRect(m_press, at).normalized();
            for (const auto &v : s.Doc.Objects)
                if (band.intersects(rectOf(*v)))
                    s.Selection.insert(v->ObjectId);
        }
        m_moving = m_band = false;
        m_form.updateCaption();
        update();
    }

    // editSelected acts only when exactly one object is selected.
    void mouseDoubleClickEvent(QMouseEvent *) override { m_form.editSelected(); }

    void keyPressEvent(QKeyEvent *e) override
    {
        DesignerSession &s = m_form.session();
        QPoint d;
        switch (e->key()) {
        case Qt::Key_Left:
            d = {-1, 0};
            break;
        case Qt::Key_Right:
            d = {1, 0};
            break;
        case Qt::Key_Up:
            d = {0, -1};
            break;
        case Qt::Key_Down:
            d = {0, 1};
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_form.editSelected();
            return;
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        // Ctrl moves and Shift resizes by one pixel; when both are held, move wins. Arrows with
        // neither modifier, or with nothing selected, go to QWidget.
        const bool move = e->modifiers() & Qt::ControlModifier;
        const bool size = e->modifiers() & Qt::ShiftModifier;
        if ((!move && !size) || s.Selection.empty()) {
            QWidget::keyPressEvent(e);
            return;
        }
        // Each arrow press is its own undo step.
        s.Undo.Begin(s.SelectedPositions());
        for (TfrView *v : s.SelectedObjects()) {
            if (move)
                v->Left += d.x(), v->Top += d.y();
            else
                v->Width += d.x(), v->Height += d.y();
        }
        s.Undo.Commit();
        s.MarkChanged();
        m_form.updateCaption();
        update();
    }

private:
    // The dialog that owns this page; session, options and tool state are all read through it.
    TFormDrawPicture &m_form;
    // m_press is the last press point and m_last the last mouse position seen; drags and the band
    // use both.
    QPoint m_press, m_last;
    // At most one is true: a drag of the selection or a rubber band in progress.
    bool m_moving = false, m_band = false;
};

TFormDrawPicture::TFormDrawPicture(const QString &programDir, Prompt &prompt, const ObjectEditorRegistry &editors,
                                   DesignerFileChooser *files, QWidget *parent)
    : QDialog(parent), m_programDir(programDir), m_prompt(prompt), m_editors(editors)
{
    setObjectName(QStringLiteral("FormDrawPicture"));
    // With no chooser given, the dialog owns a file-dialog chooser parented to itself and hands it
    // to the session.
    if (!files) {
        m_ownFiles = std::make_unique<DialogFileChooser>(this);
        files = m_ownFiles.get();
    }
    // The session exists before the page and menus, because pageChanged below reads its page size.
    m_session = std::make_unique<DesignerSession>(prompt, *files, programDir);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_page = new DesignerPageArea(*this);
    m_scroll->setWidget(m_page);
    buildMenus();
    layout->addWidget(m_scroll);
    resize(900, 650);
    pageChanged();
}

TFormDrawPicture::~TFormDrawPicture() = default;

QWidget *TFormDrawPicture::pageArea() const
{
    return m_page;
}

// The menu bar goes into the layout, so the layout must already exist when this runs.
void TFormDrawPicture::buildMenus()
{
    auto *bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    // Adds an action, sets its shortcut and connects triggered with this as context so the
    // connection ends with the dialog; the action is returned for tooltips or checkable state.
    auto act = [this](QMenu *m, const QString &text, auto fn, const QKeySequence &key = {}) {
        QAction *a = m->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    QMenu *file = bar->addMenu(QStringLiteral("File"));
    act(
        file, QStringLiteral("New"), [this] { newDocument(); }, QKeySequence(Qt::CTRL | Qt::Key_N))
        ->setToolTip(QStringLiteral("New picture"));
    act(
        file, QStringLiteral("Open"), [this] { openDocument(); }, QKeySequence(Qt::CTRL | Qt::Key_O))
        ->setToolTip(QStringLiteral("Openpicture"));
    act(
        file, QStringLiteral("Save"), [this] { saveDocument(); }, QKeySequence(Qt::CTRL | Qt::Key_S))
        ->setToolTip(QStringLiteral("Save picture"));
    act(file, QStringLiteral("Save as..."), [this] { saveDocumentAs(); });
    // View and Variant List are added disabled and have no handlers.
    QAction *view = file->addAction(QStringLiteral("View"));
    view->setEnabled(false);
    file->addAction(QStringLiteral("Variant List"))->setEnabled(false);
    file->addSeparator();
    act(file, QStringLiteral("Exit"), [this] { reject(); })->setToolTip(QStringLiteral("Close draw"));

    QMenu *edit = bar->addMenu(QStringLiteral("Edit"));
    // Called after edits that change the document, to repaint and refresh the caption.
    auto changed = [this] {
        m_page->update();
        updateCaption();
    };
    act(
        edit, QStringLiteral("Cut"), [this, changed] { m_session->Cut(), changed(); },
        QKeySequence(Qt::CTRL | Qt::Key_X));
    act(
        edit, QStringLiteral("Copy"), [this] { m_session->Copy(); }, QKeySequence(Qt::CTRL | Qt::Key_C));
    act(
        edit, QStringLiteral("Paste"),
        [this, changed] {
            // Pastes at the top-left of the visible part of the page, rounded down to the grid;
            // scroll offset 37 with grid 8 gives 32.
            const QPoint at(m_scroll->horizontalScrollBar()->value(), m_scroll->verticalScrollBar()->value());
            const int g = m_options.GridSize;
            m_session->Paste(QPoint(at.x() / g * g, at.y() / g * g));
            changed();
        },
        QKeySequence(Qt::CTRL | Qt::Key_V));
    act(
        edit, QStringLiteral("Delete"), [this, changed] { m_session->DeleteSelection(), changed(); },
        QKeySequence(Qt::Key_Delete));
    act(
        edit, QStringLiteral("Select all"), [this] { selectAll(); }, QKeySequence(Qt::CTRL | Qt::Key_A))
        ->setToolTip(QStringLiteral("Selete all"));
    act(edit, QStringLiteral("Edit"), [this] { editSelected(); });
    act(edit, QStringLiteral("Bring to front"), [this] { bringToFront(); });
    act(edit, QStringLiteral("Send to back"), [this] { sendToBack(); });
    act(
        edit, QStringLiteral("UnDo"), [this] { undo(); }, QKeySequence(Qt::CTRL | Qt::Key_Z));
    act(
        edit, QStringLiteral("ReDo"), [this] { redo(); }, QKeySequence(Qt::CTRL | Qt::Key_Y));

    QMenu *align = bar->addMenu(QStringLiteral("Align"));
    struct AlignItem {
        AlignKind kind;
        const char *text;
    } const alignList[] = {{AlignKind::Lefts, "Align left edges"},
                           {AlignKind::HCenters, "Align horizontal centers"},
                           {AlignKind::Rights, "Align right edges"},
                           {AlignKind::Tops, "Align tops"},
                           {AlignKind::VCenters, "Align vertical centers"},
                           {AlignKind::Bottoms, "Align bottoms"},
                           {AlignKind::SpreadH, "Space equally horizontally"},
                           {AlignKind::SpreadV, "Space equally vertically"},
                           {AlignKind::CenterH, "Center horizontally in window"},
                           {AlignKind::CenterV, "Center vertically in window"}};
    // One action per AlignItem, with its kind captured by value.
    for (const AlignItem &item : alignList)
        act(align, QString::fromLatin1(item.text), [this, kind = item.kind] { alignSelected(kind); });
    align->addSeparator();
    // Snaps every selected object to the grid as a single undo step; it does nothing when the
    // selection is empty.
    act(align, QStringLiteral("Align to grid"), [this] {
        if (m_session->Selection.empty())
            return;
        m_session->Undo.Begin(m_session->SelectedPositions());
        for (TfrView *v : m_session->SelectedObjects())
            SnapToGrid(*v, m_options.GridSize);
        m_session->Undo.Commit();
        m_session->MarkChanged();
        m_page->update();
    });
    // triggered(bool) delivers the new checked state. The action is kept so Start can show the
    // loaded option, and setChecked there does not emit triggered.
    QAction *grid = act(
        align, QStringLiteral("Show Grid"),
        [this](bool on) {
            m_options.GridShow = on;
            m_page->update();
        },
        QKeySequence(Qt::CTRL | Qt::Key_G));
    grid->setCheckable(true);
    m_gridShow = grid;
    // Spacing toggles GridAlign, which InsertionRect uses when new objects are placed.
    QAction *spacing = act(
        align, QStringLiteral("Spacing"), [this](bool on) { m_options.GridAlign = on; },
        QKeySequence(Qt::CTRL | Qt::Key_B));
    spacing->setCheckable(true);
    m_gridAlign = spacing;

    auto *tools = new QToolBar(QStringLiteral("Object Toolbar"), this);
    tools->setObjectName(QStringLiteral("ObjectToolbar"));
    // The group is exclusive, so one tool stays checked; Select (-1) starts checked.
    m_tools = new QActionGroup(this);
    struct Tool {
        int code;
        const char *hint;
    } const toolList[] = {{-1, "Select"},          {gtMemo, "Show  text or analog"}, {gtPicture, "Bmp or image"},
                          {gtLine, "Line"},        {gtYx, "Show  digital"},          {gtHot, "Design  Hot"},
                          {gtFtu, "Design Smart"}, {gtWmf, "Vectorgraph"},           {gtRunChart, "Design Chart"},
                          {gtGif, "Design Gif"},   {gtNewShape, "Design Shape"},     {gtIoComp, "Instrument"}};
    for (const Tool &t : toolList) {
        QAction *a = tools->addAction(QString::fromLatin1(t.hint));
        a->setToolTip(QString::fromLatin1(t.hint));
        a->setCheckable(true);
        a->setData(t.code);
        a->setChecked(t.code == -1);
        m_tools->addAction(a);
        // Holding Shift while picking a tool turns on repeat insertion.
        connect(a, &QAction::triggered, this,
                [this, code = t.code] { setTool(code, QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    }
    layout()->addWidget(tools);
}

void TFormDrawPicture::setTool(int typeCode, bool repeat)
{
    m_tool = typeCode;
    m_repeat = repeat;
    // Checking the matching action unchecks the rest through the exclusive group; with no match,
    // the old check stays.
    for (QAction *a : m_tools->actions())
        if (a->data().toInt() == typeCode)
            a->setChecked(true);
}

void TFormDrawPicture::pageChanged()
{
    // The page widget takes the page size in pixels, and the scroll area scrolls over it.
    m_page->resize(PageToPixels(m_session->Doc.Page.Width, m_session->Doc.Page.Height));
    m_page->update();
    updateCaption();
}

void TFormDrawPicture::updateCaption()
{
    // The caption stays the same whatever the document state.
    setWindowTitle(QStringLiteral("Draw picture"));
}

void TFormDrawPicture::Start()
{
    m_options = ReadDesignerOptions(m_programDir);
    m_gridShow->setChecked(m_options.GridShow);
    m_gridAlign->setChecked(m_options.GridAlign);
    m_session->Reset();
    setTool(-1);
    pageChanged();
    updateCaption();
    // open() shows the dialog window-modal and returns at once, after options, session, tool and
    // page are set up.
    open();
}

void TFormDrawPicture::done(int r)
{
    // Every close path through accept, reject or Exit stops here when the session refuses; options
    // are saved only when closing goes ahead.
    if (!m_session->ConfirmClose())
        return;
    WriteDesignerOptions(m_programDir, m_options);
    QDialog::done(r);
}

void TFormDrawPicture::newDocument()
{
    m_session->New();
    // A new or opened document may have another page size, so the page is resized, not just
    // repainted.
    pageChanged();
}

void TFormDrawPicture::openDocument()
{
    m_session->Open();
    pageChanged();
}

void TFormDrawPicture::saveDocument()
{
    m_session->Save();
    updateCaption();
}

void TFormDrawPicture::saveDocumentAs()
{
    m_session->SaveAs();
    updateCaption();
}

void TFormDrawPicture::editSelected()
{
    const auto sel = m_session->SelectedObjects();
    if (sel.size() != 1)
        return;
    const std::vector<int> pos = m_session->SelectedPositions();
    m_session->Undo.Begin(pos);
    // An undo step is committed and the document marked changed only when the editor reports an
    // edit.
    if (m_editors.edit(this, *sel.front())) {
        m_session->Undo.Commit();
        m_session->MarkChanged();
    }
    m_page->update();
}

void TFormDrawPicture::alignSelected(AlignKind kind)
{
    const std::vector<TfrView *> sel = m_session->SelectedObjects();
    const std::vector<int> pos = m_session->SelectedPositions();
    m_session->Undo.Begin(pos);
    // When AlignObjects reports nothing done, the method returns with no commit and no repaint.
    // The page size serves the centre-in-window kinds.
    if (!AlignObjects(sel, kind, m_page->size()))
        return;
    m_session->Undo.Commit();
    m_session->MarkChanged();
    m_page->update();
}

void TFormDrawPicture::undo()
{
    // The document is marked changed only when there was a step to undo; the page repaints either
    // way.
    if (m_session->Undo.Undo())
        m_session->MarkChanged();
    m_page->update();
}

void TFormDrawPicture::redo()
{
    // The document is marked changed only when there was a step to redo; the page repaints either
    // way.
    if (m_session->Undo.Redo())
        m_session->MarkChanged();
    m_page->update();
}

void TFormDrawPicture::selectAll()
{
    // Adds every object to the selection; the set ignores ids already present.
    for (const auto &o : m_session->Doc.Objects)
        m_session->Selection.insert(o->ObjectId);
    m_page->update();
}

void TFormDrawPicture::bringToFront()
{
    auto &objs = m_session->Doc.Objects;
    if (m_session->Selection.empty())
        return;
    // BeginAll is used because the list order, not only positions, changes.
    m_session->Undo.BeginAll();
    // Unselected objects move to the front and selected ones to the end, each keeping its relative
    // order; painting last puts them on top.
    std::stable_partition(objs.begin(), objs.end(),
                          [&](const auto &o) { return !m_session->Selection.count(o->ObjectId); });
    m_session->Undo.Commit();
    m_session->MarkChanged();
    m_page->update();
}

void TFormDrawPicture::sendToBack()
{
    auto &objs = m_session->Doc.Objects;
    if (m_session->Selection.empty())
        return;
    m_session->Undo.BeginAll();
    // The reverse partition puts selected objects first, so they paint underneath the rest.
    std::stable_partition(objs.begin(), objs.end(),
                          [&](const auto &o) { return m_session->Selection.count(o->ObjectId) > 0; });
    m_session->Undo.Commit();
    m_session->MarkChanged();
    m_page->update();
}

} // namespace scada
