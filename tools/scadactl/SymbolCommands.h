#pragma once
// scadactl symbols DIR: writes the symbol library's files (FaMen0.dat ...
// BianDianZhan21.dat) into DIR, which is created when missing.
// Exit status: 0 done, 1 a file could not be written, 2 usage.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunSymbols(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
