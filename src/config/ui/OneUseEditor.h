#pragma once
// An editor registered by type code that makes its form for one edit: the
// form loads the object, and stores into it only when confirmed.

#include "designer/ObjectEditors.h"

#include <QDialog>

namespace scada {

struct EditorContext;

template <class Form, class View> ObjectEditorRegistry::Editor OneUseEditor(const EditorContext &ctx)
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

} // namespace scada
