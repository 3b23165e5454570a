#pragma once
// Small helpers the windows share: naming a widget as it is made (tests and
// settings find widgets by objectName) and a dialog's OK/Cancel buttons.

#include <QString>

class QDialog;
class QDialogButtonBox;

namespace scada {

// Sets w's objectName and returns w.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// OK and Cancel buttons that accept and reject dialog, named okName and
// cancelName when given.
QDialogButtonBox *OkCancelButtons(QDialog *dialog, const char *okName = nullptr, const char *cancelName = nullptr);

} // namespace scada
