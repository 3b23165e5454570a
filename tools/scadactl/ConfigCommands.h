#pragma once
// The "config" commands of scadactl, over the same code as the
// configuration dialogs:
//   config DIR dump TABLE                           the table as CSV on stdout
//   config DIR unit add NAME ADDRESS 10|20 [PASSWORD]
//                                                   what "Add" does with the
//                                                   dialog's defaults
//   config DIR unit delete NAME                     what "Delete" (answered
//                                                   Yes) does
// Success prints nothing (dump: the table) and returns 0; a refusal or an
// error prints its message on err and returns 1; wrong use returns 2. The
// warning about pictures bound by position goes to err as well.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunConfig(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
