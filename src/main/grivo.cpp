// The Grivo window.
//   grivo [--dossier DIR] [--parametres FILE.set]
//     DIR is the program folder (parameter files, Temp/, contexts); FILE.set is loaded at start.
//   grivo FILE.set | FILE.sav
//     as --parametres FILE.set or --restituer FILE.sav (how a file manager opens a file).
//   grivo --demo
//     the window against a simulated machine, with the bundled instrument and tune loaded.

#include "app/captures.h"
#include "app/demo.h"
#include "app/form1.h"
#include "app/paths.h"
#include "config/parameter_file.h"

#include <QApplication>
#include <QTimer>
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

    std::vector<std::string> args =
        grivo::expand_file_arguments(std::vector<std::string>(argv + 1, argv + argc));
    // The executables' folder (grivo-sim) and the folder of the shipped files (examples, guide,
    // firmware image): the same folder in a build tree, bin/ and share/grivo/ once installed.
    const QString programs = QCoreApplication::applicationDirPath();
    const QString shipped =
        QString::fromStdString(grivo::shipped_data_folder(programs.toStdString()));
    const grivo::ProgramFolder chosen = grivo::choose_program_folder(args, programs.toStdString());
    std::string folder = chosen.folder;

    // --demo: a program folder of its own and a simulated machine on COM7.
    grivo::Demo demo;
    const auto demoFlag = std::find(args.begin(), args.end(), std::string("--demo"));
    const bool demoMode = demoFlag != args.end();
    if (demoMode) {
        args.erase(demoFlag);
        QString error;
        const QString demoFolder = demo.prepareFolder(shipped, &error);
        if (demoFolder.isEmpty() || !demo.startMachine(programs, &error)) {
            std::fprintf(stderr, "grivo --demo: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        folder = demoFolder.toStdString();
        std::fprintf(stderr, "grivo --demo: machine simulée sur COM%d, dossier %s\n",
                     grivo::Demo::kPort, folder.c_str());
    } else if (chosen.per_user) {
        // An installed copy: the examples, the guide and the firmware image that the user's
        // own folder lacks are copied there; what is already there is kept.
        std::string error;
        if (!grivo::seed_program_folder(folder, shipped.toStdString(), &error))
            std::fprintf(stderr, "grivo: %s\n", error.c_str());
    }
    // Hidden option: pictures of the window, then exit (no exit sequence).
    const std::string captures = take_option(args, "--captures");

    grivo::Form1 window(folder);
    if (!captures.empty()) return grivo::captures_ecran(window, QString::fromStdString(captures));

    window.show();
    if (demoMode) QTimer::singleShot(0, &window, [&window, &demo] { demo.run(window); });
    // Start-up options that act on the shown window (--demo, --parametres) go here.
    // --parametres FILE.set: that file loaded as a selection in File1 would, from its own folder,
    // once the event loop runs.
    if (const std::string set = take_option(args, "--parametres"); !set.empty()) {
        const QString path = QString::fromLocal8Bit(set.c_str());
        QTimer::singleShot(0, &window, [&window, path] { window.parameterFile->loadFile(path); });
    }

    return app.exec();
}
