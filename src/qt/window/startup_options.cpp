/*
 * Turns command-line options into actions on the main window, so that a script can load, punch and
 * quit with no operator. The options are first taken from the argument list, then applied in a
 * task queued on the event loop: parameter file, tune, saved context, punching, in that order
 * because the later steps rely on the state left by the earlier ones. With --quitter, refusals and
 * the run's signals feed one shared exit status. The remaining functions remember the last
 * parameter file and send messages to standard output.
 */
#include "window/startup_options.h"

#include "app/command_line.h"
#include "app/dialogs.h"
#include "app/message_journal.h"
#include "app/message_lines.h"
#include "app/run_progress.h"
#include "config/parameter_file.h"
#include "manual/fast_mode_tuner.h"
#include "run/advance_record.h"
#include "run/context_files.h"
#include "run/punch_warning.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/exit_sequence.h"
#include "window/form1.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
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
    o.ouvrir = take_option(args, "--ouvrir");
    o.restituer = take_option(args, "--restituer");
    // Looked for first so that position_carton stays unset when the option is absent;
    // apply_startup_options relies on this to report one given without --restituer.
    if (std::find(args.begin(), args.end(), "--position-carton") != args.end()) {
        o.position_carton = take_option(args, "--position-carton");
        take_flag(args, "--position-carton"); // one left without its value
    }
    o.regler_mode_rapide = take_flag(args, "--regler-mode-rapide");
    o.perforer = take_flag(args, "--perforer");
    o.quitter = take_flag(args, "--quitter");
    return o;
}

void apply_startup_options(Form1& window, const StartupOptions& options) {
    // With --quitter: the status of the first ending told, then the exit sequence; its last step
    // leaves the event loop with that status, ending no other program.
    auto statut = std::make_shared<std::optional<int>>();
    // The status is shared on the heap because the lambdas holding it run after this function has
    // returned. A second call does nothing: a fault followed by the end of the run keeps the
    // fault's status and queues one exit sequence.
    const auto quitter = [&window, statut](int code) {
        if (*statut) return;
        *statut = code;
        // Queued: the exit sequence runs once the run's own handler is back in its waits.
        QTimer::singleShot(0, window.exitSequence, [&window] { window.exitSequence->run(); });
    };
    if (options.quitter) {
        // If the exit sequence is reached other than through quitter, the status is still empty
        // and kStatutDefaut is given.
        window.exitSequence->terminator = [statut] {
            QCoreApplication::exit(statut->value_or(kStatutDefaut));
        };
        QObject::connect(window.progress, &RunProgress::runEnded, window.exitSequence,
                         [&window, quitter](bool completed, const QString& message) {
                             if (completed) {
                                 // In a sequence, the end of one file is not the end of the work:
                                 // with 2 files remaining nothing is set, with 0 the program
                                 // quits.
                                 if (window.scoreImport->sequence.fichiers_restants <= 0)
                                     quitter(kStatutTermine);
                             } else if (message == run::kAucunTrouPerfore) {
                                 quitter(kStatutRien);
                             } else if (message == run::kPerforationInterrompue) {
                                 quitter(kStatutDefaut);
                             } else {
                                 // Endings are told apart by their message text, so a message
                                 // other than the two constants above counts as a refusal.
                                 quitter(kStatutRefus);
                             }
                         });
        QObject::connect(window.progress, &RunProgress::runPaused, window.exitSequence,
                         [quitter](bool fault) {
                             // A pause without a fault leaves the program running, as the run can
                             // still go on to its end.
                             if (fault) quitter(kStatutDefaut);
                         });
    }
    // Queued because QCoreApplication::exit has no effect before the event loop runs. The options
    // are copied, since the caller's object may be gone by then; the window is held by reference
    // and, as context object, cancels the task if it is destroyed first.
    QTimer::singleShot(0, &window, [&window, options, quitter] {
        // A script must not wait for ever: what stops the options ends the program too.
        const auto refus = [&](int code) {
            if (options.quitter) quitter(code);
        };
        if (!options.parametres.empty()) window.parameterFile->loadFile(options.parametres);
        // Tuning excludes the rest: the tune, context and punching options are not looked at after
        // it.
        if (options.regler_mode_rapide) {
            const int statut = window.fastModeTuner->regler(&print_line);
            if (options.quitter) quitter(statut);
            return;
        }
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
        if (!options.ouvrir.empty()) {
            // Unlike --midi, --ouvrir falls back on the last parameter file remembered. A file
            // named by --parametres rules this out even if it failed to load, so another
            // instrument's parameters are not taken in its place.
            if (options.parametres.empty()) {
                const std::string dernier = dernier_parametres(window);
                if (!dernier.empty()) window.parameterFile->loadFile(dernier);
            }
            if (!window.runState->etat().parametres) {
                // No instrument yet: the tune waits for the operator's parameter file.
                window.messages->service(QString::fromUtf8(kInviteParametres));
                if (options.quitter) return refus(kStatutRefus);
                // The slot must disconnect itself, but its handle exists only once connect has
                // returned; the shared pointer lets the lambda read it later.
                auto attente = std::make_shared<QMetaObject::Connection>();
                *attente = QObject::connect(
                    window.parameterFile, &ParameterFile::chargementTermine, &window,
                    [&window, options, attente] {
                        // A load that leaves no parameters keeps the wait open for the next one.
                        if (!window.runState->etat().parametres) return;
                        // Disconnected before the tune is opened, so that a later change of
                        // parameter file does not open it, and perhaps punch it, again.
                        QObject::disconnect(*attente);
                        const OpenResult o = window.scoreImport->ouvre_fichier(options.ouvrir);
                        if (options.perforer && o.trous && window.runState->activation().Perforer)
                            window.avertissement->perforer();
                    });
                return;
            }
            ouvert = window.scoreImport->ouvre_fichier(options.ouvrir);
        }
        if (!options.restituer.empty()) {
            // Assigned even when the option is absent, so that no earlier value remains for the
            // call below.
            window.contextFiles->positionCarton = options.position_carton;
            if (!window.contextFiles->restituer(options.restituer)) return refus(kStatutRefus);
            ouvert = {true, true};
        } else if (options.position_carton) {
            window.messages->service(run::kPositionCartonIgnoree);
        }
        if (!options.perforer) return;
        // When punching starts, no status is set here: it comes later from runEnded or runPaused.
        if (window.runState->activation().Perforer)
            window.avertissement->perforer();
        else if (ouvert.lu && window.scoreImport->valeurs.code_lecture == score::ReadCode::Ok)
            refus(kStatutRien); // read whole, nothing to punch
        else
            refus(kStatutRefus); // not read, or not whole
    });
}

namespace {
constexpr const char* kDernierParametres = "parametres/dernier";
} // namespace

void garder_dernier_parametres(Form1& window) {
    QObject::connect(window.parameterFile, &ParameterFile::fichierCharge, &window, [&window] {
        const std::string& path = window.parameterFile->cheminCharge();
        // Made absolute because the next start may have another working directory. decodeName
        // turns the file system's bytes into text for the preferences, and dernier_parametres does
        // the reverse.
        const QString full =
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath();
        window.preferences().setValue(kDernierParametres, full);
    });
}

std::string dernier_parametres(Form1& window) {
    const QString path = window.preferences().value(kDernierParametres).toString();
    return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
}

// The callback keeps a reference to the window, which must therefore outlive the returned object.
std::unique_ptr<UnattendedDialogs> dialogues_sans_personne(Form1& window) {
    return std::make_unique<UnattendedDialogs>([&window](const QString& text) {
        print_line(text);
        window.journal->note(text);
    });
}

// Keeps each message on one line of output. The pair "\r\n" is replaced first: "a\r\nb" gives "a
// b", where the other order would leave a stray "\r". The flush matters when stdout is a pipe,
// which is buffered in blocks: a script reading it gets the line at once.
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
