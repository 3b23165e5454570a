#pragma once
// "Wmf Select Dialog": the symbol library's categories in a tree and the
// chosen category's symbols as 64 x 64 previews; a double-click loads the
// symbol and ends the dialog with OK.

#include <QDialog>

class QListWidget;
class QTreeWidget;

namespace scada {

class Prompt;

class TFormWmfSelect : public QDialog {
    Q_OBJECT
public:
    TFormWmfSelect(const QString &programDir, Prompt &prompt, QWidget *parent = nullptr);

    // Shows a category's previews (-1: the root, the list disabled).
    void selectCategory(int category);
    // The double-click of the preview at position n (0-based).
    void chooseSymbol(int n);
    // The decoded metafile of the loaded symbol.
    QByteArray Metafile;

    QTreeWidget *Tree;
    QListWidget *Icons;

private:
    QString m_programDir;
    Prompt &m_prompt;
    int m_category = -1;
};

} // namespace scada
