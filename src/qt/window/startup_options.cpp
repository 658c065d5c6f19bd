#include "window/startup_options.h"

#include "app/command_line.h"
#include "app/message_lines.h"
#include "app/run_progress.h"
#include "config/parameter_file.h"
#include "run/context_files.h"
#include "run/punching_run.h"
#include "run/run_state_keeper.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/exit_sequence.h"
#include "window/form1.h"

#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace grivo {

StartupOptions take_startup_options(std::vector<std::string>& args) {
    StartupOptions o;
    o.parametres = take_option(args, "--parametres");
    o.midi = take_option(args, "--midi");
    o.restituer = take_option(args, "--restituer");
    o.perforer = take_flag(args, "--perforer");
    o.quitter = take_flag(args, "--quitter");
    return o;
}

void apply_startup_options(Form1& window, const StartupOptions& options) {
    if (options.quitter) {
        // Queued: the exit sequence runs once the run's own handler is back in its waits.
        const auto quit = [&window] {
            QTimer::singleShot(0, window.exitSequence, [&window] { window.exitSequence->run(); });
        };
        QObject::connect(window.progress, &RunProgress::runEnded, window.exitSequence,
                         [&window, quit](bool completed) {
                             if (!completed || window.scoreImport->sequence.fichiers_restants <= 0)
                                 quit();
                         });
        QObject::connect(window.progress, &RunProgress::runPaused, window.exitSequence,
                         [quit](bool fault) {
                             if (fault) quit();
                         });
    }
    QTimer::singleShot(0, &window, [&window, options] {
        if (!options.parametres.empty()) window.parameterFile->loadFile(options.parametres);
        if (!options.midi.empty()) window.scoreImport->ouvre_fichier(options.midi);
        if (!options.restituer.empty()) window.contextFiles->restituer(options.restituer);
        if (!options.perforer) return;
        if (window.runState->activation().Perforer)
            window.punchingRun->Command11_Click();
        else if (options.quitter)
            window.exitSequence->run(); // nothing to punch: a script must not wait for ever
    });
}

void service_messages_to_stdout(Form1& window) {
    QObject::connect(window.messages, &MessageLines::serviceWritten, &window,
                     [](const QString& text) {
                         QString line = text;
                         line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                         std::printf("%s\n", line.trimmed().toUtf8().constData());
                         std::fflush(stdout);
                     });
}

} // namespace grivo
