#include "config/ui/DesignerEditors.h"

#include "config/ui/ChartEditor.h"
#include "config/ui/GifEditor.h"
#include "config/ui/ImageEditor.h"
#include "config/ui/ShapeDialog.h"
#include "pictures/ui/ObjectEditors.h"
#include "store/DataModule.h"

namespace scada {

namespace {

template <class Form, class View> ObjectEditorRegistry::Editor formEditor(const EditorContext &ctx)
{
    return [ctx](QWidget *parent, TfrView &obj) {
        auto &view = static_cast<View &>(obj);
        Form form(ctx, parent);
        form.load(view);
        if (form.exec() != QDialog::Accepted)
            return false;
        form.store(view);
        return true;
    };
}

} // namespace

void RegisterDesignerEditors(ObjectEditorRegistry &registry, const EditorContext &ctx)
{
    registry.add(gtRunChart, formEditor<TRunChartEditor, TfrRunChartView>(ctx));
    registry.add(gtGif, formEditor<TFormGifEditor, TfrGifView>(ctx));
    registry.add(gtPicture, formEditor<TFormImageEditor, TfrPictureView>(ctx));
    // the kind is written back however the dialog was closed: a click
    // chooses one, closing it otherwise keeps the one it opened with
    registry.add(gtNewShape, [](QWidget *parent, TfrView &obj) {
        auto &shape = static_cast<TfrNewShapeView &>(obj);
        TFormShapeDlg dlg(parent);
        dlg.shapeKind = shape.ShapeKind;
        dlg.exec();
        const bool changed = dlg.shapeKind != shape.ShapeKind;
        shape.ShapeKind = dlg.shapeKind;
        return changed;
    });
}

} // namespace scada
