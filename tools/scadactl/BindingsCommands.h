#pragma once
// scadactl pic bindings PLANTDIR FILE.pic: what each object of a picture is
// bound to, as CSV (header ObjectName,TypeCode,BindStation,BindUnit,
// BindPoint,Station,Unit,Point), one line per object in file order. The names
// are resolved against the plant's point model as the live picture resolves
// the numbers; a name is empty where a number lies beyond the lists or the
// object has no such binding.
// Exit status: 0 done, 1 picture or plant unreadable, 2 usage.

#include "pictures/PictureObjects.h"

#include <QStringList>
#include <QTextStream>

namespace scada {
struct PointModel;
}

namespace scada::ctl {

// The three names an object's numbers resolve to in model.
QStringList BindingNames(const PointModel &model, const TfrView &obj);

int RunPicBindings(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
