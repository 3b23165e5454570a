// The station program. The plant folder is chosen as StationCommandLine.h
// says; every file of the plant (lock, database, pictures, logs, exports)
// lives there, never beside an installed executable.

#include "app/MainWindow.h"
#include "app/PlantChooser.h"
#include "app/ScadaApplication.h"
#include "app/SplashScreen.h"
#include "app/StationCommandLine.h"
#include "history/ui/ExceptionHandler.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/ui/MessageBoxPrompt.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <cstdio>
#include <memory>

namespace {
QString programDirectory(const char *argv0)
{
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    QString path =
        self.exists() ? self.canonicalFilePath() : QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
    return QFileInfo(path).absolutePath();
}
} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const scada::StationOptions options = scada::ParseStationArguments(args);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "scada: %s\n%s", qPrintable(options.error), qPrintable(scada::StationUsage()));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(scada::StationHelp()), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("scada %s\n", SCADA_VERSION);
        return 0;
    }
    QString programDir =
        scada::ResolvePlantFolder(options, QDir::currentPath(), programDirectory(argv[0]), SCADA_INSTALLED_BINDIR);
    if (!programDir.isEmpty() && !QDir().mkpath(programDir)) {
        std::fprintf(stderr, "scada: cannot make the plant folder %s\n", qPrintable(programDir));
        return 1;
    }

    // 1. One copy per plant: a second one ends at once, silently. A plant
    // still to be chosen is locked once it is.
    scada::SingleInstance instance;
    if (!programDir.isEmpty() && !instance.tryAcquire(programDir))
        return 0;

    // 2.-3. The exception handler is in place before any window exists.
    scada::ScadaApplication app(argc, argv);
    scada::MessageBoxPrompt prompt;
    scada::TGlobalExHandler exceptionHandler(prompt, programDir);
    app.setExceptionHandler(&exceptionHandler);
    Q_INIT_RESOURCE(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/scada/scada.svg")));

    // A stop by signal ends every event loop, a box's of the start-up
    // included, and the start goes no further; once the loop runs it ends
    // like the Exit command: the window's shutdown runs as it is destroyed,
    // and the lock is released last.
    scada::TerminationSignals stopSignals;
    bool stopRequested = false;
    QObject::connect(&stopSignals, &scada::TerminationSignals::terminationRequested, &app, [&stopRequested] {
        stopRequested = true;
        QCoreApplication::exit(0);
    });

    // Started without a plant (from the desktop menu): the user chooses one
    // of the recent plants or another folder.
    QSettings userSettings(QStringLiteral("ScadaSystem"), QStringLiteral("scada"));
    scada::RecentPlants recent(userSettings);
    if (programDir.isEmpty()) {
        scada::PlantChooser chooser(recent.list());
        if (chooser.exec() != QDialog::Accepted || stopRequested)
            return 0;
        programDir = chooser.chosen();
        if (!instance.tryAcquire(programDir))
            return 0;
    }
    recent.remember(programDir);
    exceptionHandler.setProgramDir(programDir);

    // 4. The cover while the windows are made.
    auto cover = std::make_unique<scada::TFormCover>();
    cover->show();
    app.processEvents();

    // 5. Title.
    QApplication::setApplicationName(QStringLiteral("Scada System"));
    QApplication::setApplicationDisplayName(QStringLiteral("Scada System"));

    // 6. The windows.
    std::unique_ptr<scada::TMainForm> mainForm;
    try {
        mainForm = std::make_unique<scada::TMainForm>(programDir, prompt);
    } catch (const std::exception &e) {
        // Without its database folder the station cannot run.
        cover.reset();
        exceptionHandler.HandleException(nullptr, e);
        return 1;
    }
    prompt.setParent(mainForm.get());
    mainForm->setErrorReporter([&](const std::exception &e) { exceptionHandler.HandleException(mainForm.get(), e); });

    if (stopRequested)
        return 0;

    // 8. The cover goes; 9. the main window is shown maximised and the loop runs.
    cover.reset();
    // Without a window manager a maximised window keeps its own size: give
    // it the screen first.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        mainForm->setGeometry(screen->availableGeometry());
    mainForm->showMaximized();
    // A box of the showing steps may have seen the stop.
    if (stopRequested)
        return 0;
    return app.exec();
}
