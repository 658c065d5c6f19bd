#include "window/startup_options.h"

#include "app/command_line.h"
#include "app/message_lines.h"
#include "app/run_progress.h"
#include "config/parameter_file.h"
#include "run/advance_record.h"
#include "run/context_files.h"
#include "run/punching_run.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/exit_sequence.h"
#include "window/form1.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace grivo {

StartupOptions take_startup_options(std::vector<std::string>& args) {
    StartupOptions o;
    o.parametres = take_option(args, "--parametres");
    o.midi = take_option(args, "--midi");
    o.restituer = take_option(args, "--restituer");
    if (std::find(args.begin(), args.end(), "--position-carton") != args.end()) {
        o.position_carton = take_option(args, "--position-carton");
        take_flag(args, "--position-carton"); // one left without its value
    }
    o.perforer = take_flag(args, "--perforer");
    o.quitter = take_flag(args, "--quitter");
    return o;
}

void apply_startup_options(Form1& window, const StartupOptions& options) {
    // With --quitter: the status of the first ending told, then the exit sequence; its last step
    // leaves the event loop with that status, ending no other program.
    auto statut = std::make_shared<std::optional<int>>();
    const auto quitter = [&window, statut](int code) {
        if (*statut) return;
        *statut = code;
        // Queued: the exit sequence runs once the run's own handler is back in its waits.
        QTimer::singleShot(0, window.exitSequence, [&window] { window.exitSequence->run(); });
    };
    if (options.quitter) {
        window.exitSequence->terminator = [statut] {
            QCoreApplication::exit(statut->value_or(kStatutDefaut));
        };
        QObject::connect(window.progress, &RunProgress::runEnded, window.exitSequence,
                         [&window, quitter](bool completed, const QString& message) {
                             if (completed) {
                                 if (window.scoreImport->sequence.fichiers_restants <= 0)
                                     quitter(kStatutTermine);
                             } else if (message == run::kAucunTrouPerfore) {
                                 quitter(kStatutRien);
                             } else if (message == run::kPerforationInterrompue) {
                                 quitter(kStatutDefaut);
                             } else {
                                 quitter(kStatutRefus);
                             }
                         });
        QObject::connect(window.progress, &RunProgress::runPaused, window.exitSequence,
                         [quitter](bool fault) {
                             if (fault) quitter(kStatutDefaut);
                         });
    }
    QTimer::singleShot(0, &window, [&window, options, quitter] {
        // A script must not wait for ever: what stops the options ends the program too.
        const auto refus = [&](int code) {
            if (options.quitter) quitter(code);
        };
        if (!options.parametres.empty()) window.parameterFile->loadFile(options.parametres);
        OpenResult ouvert;
        if (!options.midi.empty()) {
            // Only the plan of an instrument: never with the design defaults.
            if (!window.runState->etat().parametres) {
                window.messages->service(
                    QStringLiteral("Fichier Midi non converti : aucun fichier de paramètres "
                                   "chargé"));
                return refus(kStatutRefus);
            }
            ouvert = window.scoreImport->ouvre_fichier(options.midi);
        }
        if (!options.restituer.empty()) {
            window.contextFiles->positionCarton = options.position_carton;
            if (!window.contextFiles->restituer(options.restituer)) return refus(kStatutRefus);
            ouvert = {true, true};
        } else if (options.position_carton) {
            window.messages->service(run::kPositionCartonIgnoree);
        }
        if (!options.perforer) return;
        if (window.runState->activation().Perforer)
            window.punchingRun->Command11_Click();
        else if (ouvert.lu && window.scoreImport->valeurs.code_lecture == score::ReadCode::Ok)
            refus(kStatutRien); // read whole, nothing to punch
        else
            refus(kStatutRefus); // not read, or not whole
    });
}

void print_line(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s\n", line.trimmed().toUtf8().constData());
    std::fflush(stdout);
}

void service_messages_to_stdout(Form1& window) {
    QObject::connect(window.messages, &MessageLines::serviceWritten, &window, &print_line);
}

} // namespace grivo
