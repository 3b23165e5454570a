/*
 * Builds a dialog's OK and Cancel buttons, names each one whose name is given, and connects
 * accepted and rejected to the dialog's accept and reject so that either button closes it.
 */
#include "platform/ui/Widgets.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace scada {

QDialogButtonBox *OkCancelButtons(QDialog *dialog, const char *okName, const char *cancelName)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    if (okName)
        box->button(QDialogButtonBox::Ok)->setObjectName(QString::fromLatin1(okName));
    if (cancelName)
        box->button(QDialogButtonBox::Cancel)->setObjectName(QString::fromLatin1(cancelName));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace scada
