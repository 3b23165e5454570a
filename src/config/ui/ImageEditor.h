#pragma once
// "Image": the picture object's graphic, loaded from a file or cleared.

#include "config/ui/ObjectEditorForms.h"

#include <QDialog>

#include <optional>

namespace scada {

// The graphic a picture object stores for the file's bytes: bitmaps, icons
// and enhanced metafiles as they are, any other image Qt reads as a bitmap.
// Nothing when the bytes are no image.
std::optional<Graphic> GraphicFromFileBytes(const QByteArray &bytes);

class TFormImageEditor : public QDialog {
    Q_OBJECT
public:
    TFormImageEditor(const EditorContext &ctx, QWidget *parent = nullptr);
    void load(const TfrPictureView &obj);
    void store(TfrPictureView &obj) const;

    // The "Load" command.
    void loadClick();

    QLabel *Preview;
    QPushButton *LoadBtn, *ClearBtn, *OkBtn, *CancelBtn;
    Graphic picture;

private:
    void showPicture();
    EditorContext m_ctx;
};

} // namespace scada
