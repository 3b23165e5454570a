/*
 * Looks up the editor registered for the object's type code and runs it; false when none is
 * registered or the editor reports no change.
 */
#include "designer/ObjectEditors.h"

#include "pictures/PictureObjects.h"

namespace scada {

bool ObjectEditorRegistry::edit(QWidget *parent, TfrView &obj) const
{
    const auto it = m_editors.constFind(obj.TypeCode);
    return it != m_editors.constEnd() && (*it)(parent, obj);
}

} // namespace scada
