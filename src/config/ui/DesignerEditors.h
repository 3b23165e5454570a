#pragma once
// The designer's own object editors: run chart, animated GIF, shape and
// image. They live here, beside the other object editors, because the chart
// and GIF editors choose their unit and point from the configuration tables.

#include "config/ui/ObjectEditorForms.h"

namespace scada {

// Registers "Chart Editor" (run charts), "Gif Editor" (GIFs), "Shape Form"
// (shapes) and "Image" (picture objects) by type code. The context's
// objects must outlive the registry.
void RegisterDesignerEditors(ObjectEditorRegistry &registry, const EditorContext &context);

} // namespace scada
