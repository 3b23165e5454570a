#include "FuzzSupport.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace scada::fuzz {

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

void Init(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    // the fuzzer's own options are not the application's
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // never destroyed: the fuzzer ends the process from its own exit path
    new QApplication(argc, argv);
}

void Finding(const char *what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

} // namespace scada::fuzz
