#include "config/ui/DesignerEditors.h"

#include "config/ui/ChartEditor.h"
#include "config/ui/GifEditor.h"
#include "config/ui/ImageEditor.h"
#include "config/ui/OneUseEditor.h"
#include "config/ui/ShapeDialog.h"
#include "designer/ObjectEditors.h"
#include "store/DataModule.h"

namespace scada {

void RegisterDesignerEditors(ObjectEditorRegistry &registry, const EditorContext &ctx)
{
    registry.add(gtRunChart, OneUseEditor<TRunChartEditor, TfrRunChartView>(ctx));
    registry.add(gtGif, OneUseEditor<TFormGifEditor, TfrGifView>(ctx));
    registry.add(gtPicture, OneUseEditor<TFormImageEditor, TfrPictureView>(ctx));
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
