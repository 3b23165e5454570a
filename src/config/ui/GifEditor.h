#pragma once
// "Gif Editor": the animated GIF object's file (kept in the GIF library
// folder), its "Keep Run" flag and its digital point.

#include "config/ui/ObjectEditorForms.h"

#include <QDialog>

class QCheckBox;

namespace scada {

class GifControl;

// The GIF library folder of a program directory, where the live picture
// looks for GIF files.
QString GifLibraryFolderOf(const QString &programDir);

class TFormGifEditor : public QDialog {
    Q_OBJECT
public:
    TFormGifEditor(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrGifView &obj);
    void store(TfrGifView &obj) const;

    // The "Load" command.
    void loadClick();

    QTabWidget *Pages;
    GifControl *Preview;
    QPushButton *LoadBtn;
    QCheckBox *KeepRunBox;
    QComboBox *StationBox, *UnitBox;
    QTableView *Grid;
    QPushButton *OkBtn, *CancelBtn;
    PointSelection *selection;
    // the file name (without folder) the preview was loaded from
    QString gifFile;

private:
    bool showGif(const QString &path);
    EditorContext m_ctx;
};

} // namespace scada
