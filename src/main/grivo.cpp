// The Grivo window.
//   grivo [--dossier DIR] [--parametres F.set] [--midi F.mid] [--restituer F.sav]
//         [--regler-mode-rapide] [--perforer]
//         [--quitter]
//     DIR is the program folder (parameter files, Temp/, contexts); the other options load,
//     open, restore, punch and leave at start (see window/startup_options.h).
//   grivo FILE.set | FILE.sav | FILE.mid
//     as --parametres FILE.set, --restituer FILE.sav or --ouvrir FILE.mid (how a file manager
//     opens a file).
//   grivo --demo [--garder]
//     the whole job against a simulated machine: the bundled instrument and tune, punched;
//     without a display the program then leaves. Its temporary folder is removed when it
//     leaves, unless --garder.
// Without a display the service messages also go to standard output.

#include "app/command_line.h"
#include "app/dialogs.h"
#include "app/message_journal.h"
#include "app/paths.h"
#include "app/processes.h"
#include "app/translations.h"
#include "link/port_names.h"
#include "window/demo.h"
#include "window/form1.h"
#include "window/startup_options.h"

#include <QApplication>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "grivo: pas d'affichage, fenêtre hors écran (offscreen)\n");
    }
    grivo::dates_en_francais();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Grivo");
    // Qt sets the C locale from the environment; numbers in files and frames keep ".".
    std::setlocale(LC_NUMERIC, "C");
    grivo::traductions_francaises(&app);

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
    const bool demoMode = grivo::take_flag(args, "--demo");
    const bool keepDemo = grivo::take_flag(args, "--garder");
    if (demoMode) {
        if (keepDemo) demo.garder();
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
    grivo::Platform platform;
    // Leaving the program ends every other process of it (the demo's folder and simulator
    // first), then this one leaves its event loop and ends with status 0.
    platform.terminator = [&demo, demoMode] {
        if (demoMode) demo.nettoyer();
        grivo::arret_autres_processus("grivo");
        QCoreApplication::exit(0);
    };
    // The simulator's ports folder, read once here and passed on.
    platform.portsFolder =
        demoMode ? demo.portsFolder()
                 : QString::fromStdString(grivo::link::ports_folder_from_environment());
    grivo::Form1 window(folder, std::move(platform));

    window.show();
    const bool offscreen = QGuiApplication::platformName() == QStringLiteral("offscreen");
    if (offscreen) grivo::service_messages_to_stdout(window);
    const grivo::StartupOptions options = grivo::take_startup_options(args);
    // Nobody answers a box in a window without a display or a run left to itself: what it would
    // say goes to standard output and the journal, and the program goes on.
    const std::unique_ptr<grivo::UnattendedDialogs> unattended =
        grivo::dialogues_sans_personne(window);
    if (offscreen || options.quitter) window.setDialogs(unattended.get());
    grivo::garder_dernier_parametres(window);
    // Without a display nobody can close the demo's window: it leaves once the book is punched.
    if (demoMode)
        QTimer::singleShot(0, &window,
                           [&window, &demo, offscreen] { demo.run(window, offscreen); });
    grivo::apply_startup_options(window, options);

    const int status = app.exec();
    window.setDialogs(nullptr); // the unattended dialogs go before the window
    if (demoMode) {
        demo.nettoyer();
        if (keepDemo)
            std::fprintf(stderr, "grivo --demo: dossier gardé %s\n",
                         demo.folder().toLocal8Bit().constData());
    }
    return status;
}
