// scadactl: the command-line companion of the system.
#include "BackupCommands.h"
#include "BindingsCommands.h"
#include "ConfigCommands.h"
#include "DemoPlant.h"
#include "GatewayCommands.h"
#include "HistoryCommands.h"
#include "ImportCommands.h"
#include "PdcCommands.h"
#include "PicCommands.h"
#include "ReportCommands.h"
#include "SymbolCommands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>

// Printed for --help and after any unrecognised or incomplete command line, with one form per
// dispatcher below.
const char kUsage[] =
    "usage: scadactl pic (dump|new|add) ...\n"
    "       scadactl pdc (dump DOC.pdc|save DOC.pdc [BACKCOLOR]|import PIC.pic DOC.pdc)\n"
    "       scadactl pic bindings PLANTDIR FILE.pic\n"
    "       scadactl symbols DIR\n"
    "       scadactl demo-plant DIR [--units N] [--fresh]\n"
    "       scadactl config DIR (dump TABLE|unit add NAME ADDRESS 10|20 [PASSWORD]|unit delete NAME)\n"
    "       scadactl backup DIR [--month YYYY-MM]\n"
    "       scadactl import-legacy OLDDIR NEWDIR\n"
    "       scadactl gateway (map|topics) PLANTDIR\n"
    "       scadactl report (list DIR|examples DIR|render DIR LAYOUT OUT.pdf)\n"
    "       scadactl (soe|yc) DIR --from \"YYYY-MM-DD HH:MM:SS\" --to ... [--station T] [--unit T] [--point T] "
    "...\n";

int main(int argc, char **argv)
{
    // Rendering a report (--pdf) needs fonts, that is a GUI application;
    // without a display it runs on the offscreen platform.
    bool gui = false;
    // gui becomes true if any argument is exactly --pdf, or if the first argument is report and a
    // second exists: "scadactl report list D" sets it when i reaches 2.
    for (int i = 1; i < argc; ++i)
        gui = gui || std::strcmp(argv[i], "--pdf") == 0 || (i == 2 && std::strcmp(argv[1], "report") == 0);
    // Offscreen is chosen only when neither QT_QPA_PLATFORM nor DISPLAY is set, so an explicit
    // platform or a display is kept. It must run before the application object exists, since the
    // platform is picked at construction.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Either type is held through the QCoreApplication base, because QGuiApplication derives from
    // it; only one application object is ever created.
    std::unique_ptr<QCoreApplication> app =
        gui ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = app->arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!args.isEmpty() && (args.first() == "--help" || args.first() == "-h")) {
        out << kUsage << "\nSee scadactl(1) for each subcommand's output and exit codes.\n";
        return 0;
    }
    if (!args.isEmpty() && (args.first() == "--version" || args.first() == "-v")) {
        out << "scadactl " << SCADA_VERSION << "\n";
        return 0;
    }
    // This check comes before the generic pic branch; otherwise RunPic would receive "bindings" as
    // its first argument.
    if (args.size() >= 2 && args[0] == "pic" && args[1] == "bindings")
        return scada::ctl::RunPicBindings(args.mid(2), out, err);
    if (!args.isEmpty() && args.first() == "pic")
        return scada::ctl::RunPic(args.mid(1), out, err);
    if (!args.isEmpty() && args.first() == "pdc")
        return scada::ctl::RunPdc(args.mid(1), out, err);
    if (!args.isEmpty() && args.first() == "symbols")
        return scada::ctl::RunSymbols(args.mid(1), out, err);
    if (!args.isEmpty() && args.first() == "config")
        return scada::ctl::RunConfig(args.mid(1), out, err);
    if (!args.isEmpty() && args.first() == "report")
        return scada::ctl::RunReport(args.mid(1), out, err);
    if (!args.isEmpty() && args.first() == "gateway")
        return scada::ctl::RunGateway(args.mid(1), out, err);
    if (!args.isEmpty() && args.first() == "backup")
        return scada::ctl::RunBackup(args.mid(1), out, err);
    if (!args.isEmpty() && args.first() == "import-legacy")
        return scada::ctl::RunImportLegacy(args.mid(1), out, err);
    // Both commands get the same remaining arguments; the conditional only picks which function is
    // called.
    if (!args.isEmpty() && (args.first() == "soe" || args.first() == "yc"))
        return (args.first() == "soe" ? scada::ctl::RunSoe : scada::ctl::RunYc)(args.mid(1), out, err);
    // With only "demo-plant" and no DIR, this branch is skipped and the command falls through to
    // the unknown-subcommand message. Options are scanned from index 2, after DIR.
    if (args.size() >= 2 && args.first() == "demo-plant") {
        // Stays 0 when --units is absent, and that 0 is passed through to WriteDemoPlant
        // unchanged.
        int units = 0;
        bool fresh = false;
        for (int i = 2; i < args.size(); ++i) {
            if (args[i] == "--fresh") {
                fresh = true;
            } else if (args[i] == "--units" && i + 1 < args.size()) {
                bool ok = false;
                units = args[++i].toInt(&ok);
                // Accepts 1 to 61 inclusive: "--units 0", "--units 62" or "--units x" all exit
                // with status 2.
                if (!ok || units < 1 || units > 61) {
                    err << "scadactl: --units takes 1 to 61\n";
                    return 2;
                }
            } else {
                err << "usage: scadactl demo-plant DIR [--units N] [--fresh]\n";
                return 2;
            }
        }
        const scadactl::DemoPlantResult r = scadactl::WriteDemoPlant(args[1], units, fresh);
        if (!r.ok) {
            err << "scadactl: " << r.error << "\n";
            return 1;
        }
        out << "PLANT " << args[1] << "\nSIM " << r.simulatorPlant << "\n";
        return 0;
    }
    // A leading '-' is reported as an unknown option, any other word as an unknown subcommand.
    // Empty arguments print only the usage text.
    if (!args.isEmpty() && args.first().startsWith('-'))
        err << "scadactl: unknown option '" << args.first() << "'\n";
    else if (!args.isEmpty())
        err << "scadactl: unknown subcommand '" << args.first() << "'\n";
    err << kUsage;
    return 2;
}
