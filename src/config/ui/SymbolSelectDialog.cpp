/*
 * Lets the engineer pick a symbol. A tree lists the symbol categories under a root "Library" item;
 * selecting a category fills an icon view with a preview of each of its files, and a double-click
 * loads the chosen file. A successful load stores its metafile in Metafile and accepts the dialog;
 * a failed load shows the error and leaves the dialog open.
 */
#include "config/ui/SymbolSelectDialog.h"

#include "config/SymbolLibrary.h"
#include "pictures/EmfPlayer.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QTreeWidget>

namespace scada {

namespace {

// A preview of a symbol file: its drawing fitted into 64 x 64, or an empty
// frame when the file does not load.
QIcon previewOf(const QString &path)
{
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::white);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QImage img = EmfPlayer::Render(DecodeSymbolBytes(f.readAll()));
        if (!img.isNull()) {
            QPainter p(&icon);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // The drawing is scaled to fit while keeping its proportions, then centred. A 128 x 64
            // drawing becomes 64 x 32 and is drawn at (0, 16).
            const QSize fit = img.size().scaled(64, 64, Qt::KeepAspectRatio);
            p.drawImage(QRect(QPoint((64 - fit.width()) / 2, (64 - fit.height()) / 2), fit), img);
        }
    }
    return QIcon(QPixmap::fromImage(icon));
}

} // namespace

TFormWmfSelect::TFormWmfSelect(const QString &programDir, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_programDir(programDir), m_prompt(prompt)
{
    setObjectName(QStringLiteral("TFormWmfSelect"));
    setWindowTitle(QStringLiteral("Wmf Select Dialog"));
    resize(640, 420);
    auto *layout = new QHBoxLayout(this);
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    auto *root = new QTreeWidgetItem(Tree, {QStringLiteral("Library")});
    // The root item carries -1, so selecting it clears the icon view and disables it.
    root->setData(0, Qt::UserRole, -1);
    const QList<SymbolCategory> &cats = SymbolCategories();
    for (int c = 0; c < cats.size(); ++c) {
        auto *item = new QTreeWidgetItem(root, {QLatin1String(cats[c].node)});
        item->setData(0, Qt::UserRole, c);
    }
    Tree->expandAll();
    Tree->setMaximumWidth(200);
    Icons = new QListWidget(this);
    Icons->setObjectName(QStringLiteral("Icons"));
    Icons->setViewMode(QListView::IconMode);
    Icons->setIconSize(QSize(64, 64));
    Icons->setResizeMode(QListView::Adjust);
    Icons->setMovement(QListView::Static);
    layout->addWidget(Tree);
    layout->addWidget(Icons, 1);
    connect(Tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { selectCategory(item ? item->data(0, Qt::UserRole).toInt() : -1); });
    connect(Icons, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { chooseSymbol(Icons->row(item)); });
    // Selecting the first category means the dialog opens with that category's symbols already
    // listed.
    Tree->setCurrentItem(root->child(0));
}

void TFormWmfSelect::selectCategory(int category)
{
    m_category = category;
    Icons->clear();
    Icons->setEnabled(category >= 0);
    if (category < 0 || category >= SymbolCategories().size())
        return;
    const SymbolCategory &cat = SymbolCategories()[category];
    // Item texts number the symbols from 1 while the files are numbered from 0, so the item in row
    // n stands for file n.
    for (int n = 0; n < cat.count; ++n)
        Icons->addItem(new QListWidgetItem(previewOf(SymbolFilePath(m_programDir, cat, n)),
                                           QLatin1String(cat.node) + QString::number(n + 1)));
}

void TFormWmfSelect::chooseSymbol(int n)
{
    // The row of the double-clicked item is the file number, because selectCategory added the
    // items in file order.
    if (m_category < 0 || n < 0 || n >= SymbolCategories()[m_category].count)
        return;
    const SymbolLoad load = LoadSymbolFile(SymbolFilePath(m_programDir, SymbolCategories()[m_category], n));
    if (!load.ok) {
        m_prompt.error(load.error);
        return;
    }
    Metafile = load.metafile;
    accept();
}

} // namespace scada
