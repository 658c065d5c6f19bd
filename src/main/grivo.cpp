// The Grivo window.
//   grivo [--dossier DIR] [--parametres FILE.set]
//     DIR is the program folder (parameter files, Temp/, contexts); FILE.set is loaded at start.
//   grivo --demo
//     the window against a simulated machine, with the bundled instrument and tune loaded.

#include "app/paths.h"
#include "app/processes.h"
#include "config/parameter_file.h"
#include "window/captures.h"
#include "window/demo.h"
#include "window/form1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {
// Removes "NAME VALUE" from args and returns VALUE, or "" when the option is absent.
std::string take_option(std::vector<std::string>& args, const std::string& name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != name) continue;
        std::string value = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return value;
    }
    return {};
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "grivo: pas d'affichage, fenêtre hors écran (offscreen)\n");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Grivo");
    // Qt sets the C locale from the environment; numbers in files and frames keep ".".
    std::setlocale(LC_NUMERIC, "C");
    // The window speaks French: Qt's own dialogs and buttons too ("Annuler", "Oui"/"Non").
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtFrench);

    std::vector<std::string> args(argv + 1, argv + argc);
    const QString shipped = QCoreApplication::applicationDirPath();
    std::string folder = grivo::choose_program_folder(args, shipped.toStdString());

    // --demo: a program folder of its own and a simulated machine on COM7.
    grivo::Demo demo;
    const auto demoFlag = std::find(args.begin(), args.end(), std::string("--demo"));
    const bool demoMode = demoFlag != args.end();
    if (demoMode) {
        args.erase(demoFlag);
        QString error;
        const QString demoFolder = demo.prepareFolder(shipped, &error);
        if (demoFolder.isEmpty() || !demo.startMachine(shipped, &error)) {
            std::fprintf(stderr, "grivo --demo: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        folder = demoFolder.toStdString();
        std::fprintf(stderr, "grivo --demo: machine simulée sur COM%d, dossier %s\n",
                     grivo::Demo::kPort, folder.c_str());
    }
    // Hidden option: pictures of the window, then exit (no exit sequence).
    const std::string captures = take_option(args, "--captures");

    // Leaving the program ends every process of it, this one last.
    grivo::Form1 window(folder, {[] { grivo::arret_processus("grivo"); }});
    if (!captures.empty()) return grivo::captures_ecran(window, QString::fromStdString(captures));

    window.show();
    if (demoMode) QTimer::singleShot(0, &window, [&window, &demo] { demo.run(window); });
    // Start-up options that act on the shown window (--demo, --parametres) go here.
    // --parametres FILE.set: that file loaded as a selection in File1 would, from its own folder,
    // once the event loop runs.
    // The path keeps the bytes of the command line: a name need not be valid UTF-8.
    if (const std::string set = take_option(args, "--parametres"); !set.empty())
        QTimer::singleShot(0, &window, [&window, set] { window.parameterFile->loadFile(set); });

    return app.exec();
}
