/*
 * Writes the symbol library into the single DIR argument; a negative count from WriteSymbolLibrary
 * means failure, otherwise the count is printed.
 */
#include "SymbolCommands.h"

#include "config/SymbolLibrary.h"

namespace scada::ctl {

int RunSymbols(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: scadactl symbols DIR\n";
        return 2;
    }
    QString error;
    const int n = WriteSymbolLibrary(args[0], &error);
    if (n < 0) {
        err << "scadactl: " << error << "\n";
        return 1;
    }
    out << "SYMBOLS " << n << " " << args[0] << "\n";
    return 0;
}

} // namespace scada::ctl
