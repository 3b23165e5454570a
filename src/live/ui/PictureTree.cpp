/*
 * Shows the picture tree as a one-column QTreeWidget and keeps it in step with the "TreeView" file
 * of the program directory. LoadTree and RebuildPictureTree fill it through SetNodes, and Nodes
 * turns the widget items back into TreeNode values for SaveTree. Mouse presses go through
 * TreePress, which picks the current item and decides which pop-up items are enabled. Append,
 * Insert and Delete change the tree around the current item and save at once, reporting a failed
 * save through the prompt. A double-click opens the current entry when its text names a .pic file.
 */
#include "live/ui/PictureTree.h"

#include "common/Errors.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>

namespace scada {

namespace {
// Copies a node and, recursively, all its children into new items; the caller owns the returned
// top item.
QTreeWidgetItem *toItem(const TreeNode &n)
{
    auto *item = new QTreeWidgetItem(QStringList{n.text});
    for (const TreeNode &c : n.children)
        item->addChild(toItem(c));
    return item;
}

// The reverse of toItem: only the column 0 text and the child order are kept, so a round trip
// through SetNodes and Nodes gives back the same tree.
TreeNode toNode(const QTreeWidgetItem *item)
{
    TreeNode n{item->text(0), {}};
    for (int i = 0; i < item->childCount(); ++i)
        n.children.push_back(toNode(item->child(i)));
    return n;
}
} // namespace

PictureTreeView::PictureTreeView(Environment env, QWidget *parent) : QTreeWidget(parent), m_env(std::move(env))
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupTreeView"));
    m_append = m_popup->addAction(QStringLiteral("Append"), this, &PictureTreeView::AppendClick);
    m_insert = m_popup->addAction(QStringLiteral("Insert"), this, &PictureTreeView::InsertClick);
    m_delete = m_popup->addAction(QStringLiteral("Delete"), this, &PictureTreeView::DeleteClick);
    m_property = m_popup->addAction(QStringLiteral("Property"));
}

QString PictureTreeView::TreeFilePath() const
{
    return QDir(m_env.ProgramDir).filePath(QStringLiteral("TreeView"));
}

void PictureTreeView::LoadTree()
{
    // Cleared first so that, when LoadTreeFile throws, the view stays empty instead of keeping the
    // previous tree.
    clear();
    SetNodes(LoadTreeFile(TreeFilePath()));
}

void PictureTreeView::SaveTree() const
{
    SaveTreeFile(TreeFilePath(), Nodes());
}

TreeNodes PictureTreeView::Nodes() const
{
    TreeNodes roots;
    for (int i = 0; i < topLevelItemCount(); ++i)
        roots.push_back(toNode(topLevelItem(i)));
    return roots;
}

void PictureTreeView::SetNodes(const TreeNodes &roots)
{
    clear();
    for (const TreeNode &n : roots)
        addTopLevelItem(toItem(n));
    expandAll();
}

void PictureTreeView::RebuildPictureTree(const QStringList &stationNames)
{
    // Replaces any hand-made entries with the skeleton and writes it at once; a failed save throws
    // from here.
    SetNodes(PictureTreeSkeleton(stationNames));
    SaveTree();
}

bool PictureTreeView::TreePress(const QPoint &pos, Qt::MouseButton button)
{
    QTreeWidgetItem *item = itemAt(pos);
    // A press with any button but the right one only moves the current item and never opens the
    // menu.
    if (button != Qt::RightButton) {
        if (item)
            setCurrentItem(item);
        return false;
    }
    // A right press needs both an item that is already current and a node under the pointer; on
    // empty space no menu appears.
    if (!currentItem() || !item)
        return false;
    setCurrentItem(item);
    const QString text = item->text(0);
    // "Picture" must match exactly; entries match when their text ends in "pic", case-sensitively
    // and without a dot, so "a.pic" matches and "a.PIC" does not.
    const bool picture = text == QLatin1String("Picture");
    const bool entry = text.endsWith(QLatin1String("pic"));
    m_append->setEnabled(picture);
    m_insert->setEnabled(entry);
    m_delete->setEnabled(entry);
    return picture || entry;
}

QString PictureTreeView::entryFor(const QString &chosen) const
{
    // Stores the chosen file relative to the program directory, e.g. "/opt/p/pics/a.pic" with
    // ProgramDir "/opt/p" becomes "pics/a.pic"; a file elsewhere gets a path with "..".
    const QString rel = QDir(m_env.ProgramDir).relativeFilePath(QFileInfo(chosen).absoluteFilePath());
    return rel;
}

void PictureTreeView::saveReporting()
{
    // Save errors are shown, not rethrown, so the edit already made stays in the view even when
    // the file was not written.
    try {
        SaveTree();
    } catch (const ScadaError &e) {
        if (m_env.prompt)
            m_env.prompt->error(e.message(), QStringLiteral("scada:error"));
    }
}

void PictureTreeView::AppendClick()
{
    QTreeWidgetItem *cur = currentItem();
    if (!cur || !m_env.choosePictureFile)
        return;
    const QString chosen = m_env.choosePictureFile();
    if (chosen.isEmpty())
        return;
    // Added as the last child of the current node, which TreePress enables only on the "Picture"
    // node.
    cur->addChild(new QTreeWidgetItem(QStringList{entryFor(chosen)}));
    cur->setExpanded(true);
    saveReporting();
}

void PictureTreeView::InsertClick()
{
    QTreeWidgetItem *cur = currentItem();
    if (!cur || !m_env.choosePictureFile)
        return;
    const QString chosen = m_env.choosePictureFile();
    if (chosen.isEmpty())
        return;
    auto *item = new QTreeWidgetItem(QStringList{entryFor(chosen)});
    // Inserted at the current entry's own index, so the new entry lands just before it among its
    // siblings.
    if (QTreeWidgetItem *parent = cur->parent())
        parent->insertChild(parent->indexOfChild(cur), item);
    else
        insertTopLevelItem(indexOfTopLevelItem(cur), item);
    saveReporting();
}

void PictureTreeView::DeleteClick()
{
    QTreeWidgetItem *cur = currentItem();
    if (!cur || !m_env.prompt || !m_env.prompt->yesNo(QStringLiteral("Delete this picture?")))
        return;
    // Deleting the item removes its children with it before the save.
    delete cur;
    saveReporting();
}

void PictureTreeView::OpenCurrent()
{
    QTreeWidgetItem *cur = currentItem();
    if (!cur)
        return;
    const QString text = cur->text(0);
    // This suffix check ignores case, unlike TreePress, so "A.PIC" opens too.
    if (QFileInfo(text).suffix().compare(QLatin1String("pic"), Qt::CaseInsensitive) != 0)
        return;
    QString name = text;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Swaps the last three characters for "pic", e.g. "pics\A.PIC" becomes "pics/A.pic", then
    // resolves it against the program directory.
    name = name.left(name.size() - 3) + QStringLiteral("pic");
    if (m_env.openPicture)
        m_env.openPicture(QDir(m_env.ProgramDir).filePath(name));
}

void PictureTreeView::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const bool show = TreePress(pos, e->button());
    // Right presses skip the base handler, so Qt's own selection handling does not run for them;
    // TreePress has already set the current item.
    if (e->button() != Qt::RightButton)
        QTreeWidget::mousePressEvent(e);
    if (show)
        m_popup->popup(viewport()->mapToGlobal(pos));
}

void PictureTreeView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    // OpenCurrent acts on the current item, which the press before the double-click has already
    // set through TreePress.
    OpenCurrent();
}

} // namespace scada
