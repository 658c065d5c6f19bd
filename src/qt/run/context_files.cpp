#include "run/context_files.h"

#include "app/dialogs.h"
#include "app/file_names.h"
#include "app/files.h"
#include "app/menus.h"
#include "app/message_lines.h"
#include "app/mouse_pointer.h"
#include "app/numbers.h"
#include "app/regular_file.h"
#include "app/shared_values.h"
#include "app/texts.h"
#include "config/parameter_file.h"
#include "config/set_file.h"
#include "config/settings_fields.h"
#include "run/advance_record.h"
#include "run/axis_primitives.h"
#include "run/bounds.h"
#include "run/context_file.h"
#include "run/context_side_file.h"
#include "run/run_messages.h"
#include "run/run_state_keeper.h"
#include "run/track_board.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <utility>

namespace grivo {

const QString ContextFiles::kFiltre = QStringLiteral("Fichiers (*.sav)|*.sav|Tous (*.*)|*.*|");

namespace {

// Far more than any context: 63 tracks and a long sequence of paths.
constexpr std::size_t kContextMostBytes = 1 << 20;

} // namespace

ContextFiles::ContextFiles(SharedValues& v, SettingsFields& fields, TrackBoard& tracks,
                           ScoreImport& score, ParameterFile& parameters, RunStateKeeper& etat,
                           AxisPrimitives& axes, PerforationPanel& Frame3, Menus& menus,
                           MessageLines& messages, Dialogs& dialogs, QObject* parent)
    : QObject(parent), v_(v), fields_(fields), tracks_(tracks), score_(score),
      parameters_(parameters), etat_(etat), axes_(axes), frame3_(Frame3), messages_(messages),
      dialogs_(dialogs) {
    connect(menus.Sauve_contexte, &QAction::triggered, this, [this] { Sauve_contexte_Click(); });
    connect(menus.Restitue_contexte, &QAction::triggered, this,
            [this] { Restitue_contexte_Click(); });
}

std::string ContextFiles::position_y() const {
    // Right after a restore the cardboard stands at the restored step, until it moves beyond.
    if (etat_.avanceSuspendue() && pasRestitue_ && axes_.valeurs.compteur_Y < *pasRestitue_)
        return std::to_string(static_cast<long long>(*pasRestitue_));
    return std::to_string(axes_.valeurs.compteur_Y);
}

bool ContextFiles::texte(std::string& octets, QString& why) const {
    run::Context c;
    c.fichier_param = v_.fichier_param;
    c.position_y = position_y();
    c.nb_perforations = v_.nb_perforations;
    c.pistes = tracks_.pistes.first(score::track_count(fields_.text("NBTouches")));
    c.fichier_midi = score_.valeurs.fichier_midi;
    c.index_fichier = score_.sequence.index_fichier;
    c.fichiers_restants = static_cast<std::int32_t>(score_.sequence.fichiers_restants);
    for (int i = 0; i < frame3_.Liste_fichiers->count(); ++i)
        c.Liste_fichiers.push_back(fichier_de_liste(*frame3_.Liste_fichiers, i));
    const run::ContextText t = run::texte_contexte(c);
    if (!t.ok) {
        why = q(t.message);
        return false;
    }
    octets = t.octets;
    return true;
}

bool ContextFiles::ecrit_annexe(const std::string& path, std::string& why) {
    // Written when it changes (the run saves after every step). One that cannot be written is
    // removed: the .sav then restores as one without it.
    const ContextSide cote{parameters_.cheminCharge(), score_.valeurs.choix, axes_.avanceEnCours(),
                           axes_.cartonAVerifier()};
    if (coteEcrit_ == path && coteDernier_ == cote) return true;
    coteEcrit_.clear();
    if (!write_context_side(path, cote)) {
        QFile::remove(shown_name(context_side_path(path)));
        why = (QStringLiteral("écriture impossible de ") + shown_name(context_side_path(path)))
                  .toStdString();
        return false;
    }
    coteEcrit_ = path;
    coteDernier_ = cote;
    return true;
}

run::Sauvegarde ContextFiles::ecrit(const std::string& path) {
    run::Sauvegarde s;
    std::string octets;
    QString why;
    if (!texte(octets, why)) {
        s.raison = why.toStdString();
        return s;
    }
    if (!write_file_atomically(path, octets)) {
        s.raison = (QStringLiteral("écriture impossible de ") + shown_name(path)).toStdString();
        return s;
    }
    s.sav = true;
    s.annexe = ecrit_annexe(path, s.raison);
    return s;
}

run::Sauvegarde ContextFiles::sauvegarde_etape() {
    return ecrit(v_.chemin_appli + run::kContexteAuto);
}

run::Sauvegarde ContextFiles::sauvegarde_avance() {
    run::Sauvegarde s;
    s.sav = true; // the .sav holds step a already: the run saved it once the cardboard stood there
    s.annexe = ecrit_annexe(v_.chemin_appli + run::kContexteAuto, s.raison);
    return s;
}

QString ContextFiles::sauvegarde_de_pause() {
    return q(run::texte_sauvegarde(sauvegarde_contexte(), run::kPauseContexteSauvegarde, {}));
}

run::Sauvegarde ContextFiles::sauvegarde_contexte() {
    const run::Sauvegarde s = sauvegarde_etape();
    parameters_.refreshFile1();
    return s;
}

void ContextFiles::Sauve_contexte_Click() {
    const QString initial = shown_name(v_.chemin_appli + score_.valeurs.nom_midi + ".sav");
    const std::optional<QString> path = dialogs_.saveFile(initial, kFiltre);
    if (path && !path->isEmpty()) {
        BusyPointer busy;
        // The operator must not believe the context is kept when it is not.
        const run::Sauvegarde s = ecrit(path_bytes(*path));
        if (!s.complete()) {
            const QString text = q(run::texte_sauvegarde(s, {}, {}));
            messages_.service(text);
            dialogs_.message(text);
        }
    }
    parameters_.refreshFile1();
    etat_.contexteSauve();
}

void ContextFiles::Restitue_contexte_Click() {
    const QStringList chosen =
        dialogs_.openFiles(shown_name(v_.chemin_appli + "*.sav"), kFiltre, false);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    restituer(path_bytes(chosen.first()));
}

std::optional<double> ContextFiles::position_apres_coupure(const run::AvanceEnCours& avance,
                                                           const std::optional<std::string>& option,
                                                           QString& message) {
    run::PositionCarton p;
    if (option) {
        p = run::position_de_l_option(avance, *option);
    } else {
        const std::optional<int> bouton =
            dialogs_.choice(q(run::question_coupure(avance.a, avance.b)),
                            {q(run::bouton_pas(avance.a)), q(run::bouton_pas(avance.b)),
                             QString(run::kBoutonAilleurs)});
        p = run::position_choisie(avance, bouton);
        if (p.ok && bouton == 2) dialogs_.message(q(run::amener_au_repere(avance.a)));
    }
    if (!p.ok) {
        message = q(p.message);
        return std::nullopt;
    }
    return p.pas;
}

bool ContextFiles::echec(const QString& message) {
    etat_.restitue(false);
    if (!message.isEmpty()) messages_.service(message);
    return false;
}

bool ContextFiles::restituer(const std::string& path) {
    if (path.empty()) return false;
    // A restore asked for while one runs (during its waits), or while a parameter file or a
    // MIDI file is being read, would mix two sets of values.
    if (enCours_ || parameters_.chargementEnCours() || score_.enCours()) {
        messages_.service("Restitution impossible : un chargement est en cours");
        return false;
    }
    const QString nom = shown_name(path);
    const FileBytes file = read_regular_file(path, kContextMostBytes);
    if (!file.ok)
        return echec(QStringLiteral("Lecture impossible du fichier de contexte : %1 (%2)")
                         .arg(nom, q(file.why)));

    // Everything is checked before anything changes: the parameter file it names and its track
    // count, the whole layout for that count, the MIDI files still to punch.
    const run::ContextParamName name = run::lecture_fichier_param(file.bytes);
    if (!name.ok) return echec(q(name.message));
    // The side file names the parameter file's folder; without one (or when it names another
    // file than line 1) the file is taken from the program folder, as line 1 alone says.
    std::string parametres = v_.chemin_appli + name.fichier_param;
    const std::optional<ContextSide> side = read_context_side(path);
    if (side) {
        const std::string& p = side->fichier_parametres;
        const std::size_t slash = p.rfind('/');
        if (slash != std::string::npos && p.substr(slash + 1) == name.fichier_param) parametres = p;
    }
    const config::ParameterFileRead set = config::read_parameter_file(parametres);
    if (!set.ok)
        return echec(QStringLiteral("Fichier de paramètres du contexte illisible : %1 (%2)")
                         .arg(shown_name(parametres), q(set.why)));
    const int n = score::track_count(
        config::assigned_text(set.set, "NBTouches").value_or(fields_.text("NBTouches")));
    const run::ContextRead read = run::lecture_contexte(file.bytes, n);
    if (!read.ok) return echec(QStringLiteral("%1 : %2").arg(nom, q(read.message)));
    const run::Context& c = read.context;
    std::vector<std::string> midis = {c.fichier_midi};
    for (std::size_t j = static_cast<std::size_t>(c.index_fichier) + 1; j < c.Liste_fichiers.size();
         ++j)
        midis.push_back(c.Liste_fichiers[j]);
    for (const std::string& m : midis) {
        const RegularFile midi(m);
        if (!midi.is_open())
            return echec(QStringLiteral("Fichier Midi du contexte illisible : %1 (%2)")
                             .arg(shown_name(m), q(midi.refusal_text())));
    }

    // An advance was in flight when the context was written: the cardboard may stand at
    // either end of it. The operator says where (or the command line did) before anything
    // changes; no answer, no restore.
    std::optional<double> apresCoupure;
    const std::optional<std::string> option = std::exchange(positionCarton, std::nullopt);
    if (side && side->avance) {
        QString message;
        apresCoupure = position_apres_coupure(*side->avance, option, message);
        if (!apresCoupure) return echec(message);
    } else if (option) {
        messages_.service(run::kPositionCartonIgnoree);
    }

    enCours_ = true;
    etat_.restitue(true);
    pasRestitue_.reset();
    bool ok = false;
    QString sansChoix; // said after the resume point when the book's choices are not kept
    {
        BusyPointer busy;
        parameters_.chargeDuContexte(parametres);
        if (score::track_count(fields_.text("NBTouches")) != n) {
            echec(QStringLiteral("Restitution abandonnée : le fichier de paramètres %1 a changé")
                      .arg(shown_name(parametres)));
        } else {
            // The book as it was begun: the transposition and the parts of its side file.
            const std::optional<score::ConversionChoices> choix = side ? side->choix : std::nullopt;
            const OpenResult ouvert = score_.ouvre_restitue(c.fichier_midi, choix);
            ok = ouvert.trous && score_.valeurs.code_lecture == score::ReadCode::Ok;
            if (ok && !choix)
                sansChoix = QStringLiteral(" - Contexte sans transposition ni pistes "
                                           "enregistrées dans %1.grivo : converti sans "
                                           "transposition, toutes les pistes")
                                .arg(QFileInfo(nom).fileName());
            if (!ok) {
                // "Perforer" only for the plan of the context; the open's own message stays.
                etat_.planRetire();
                echec({});
            }
        }
        if (ok) {
            axes_.restituePerforations(c.nb_perforations);
            tracks_.pistes.assign(c.pistes);
            tracks_.affiche();
            score_.restitueSequence({c.index_fichier, static_cast<double>(c.fichiers_restants)},
                                    c.Liste_fichiers);
            // The start bound at the saved cardboard position; the step itself is kept too,
            // since Text7 in whole milliseconds can give the step before on the way back.
            const double y = apresCoupure.value_or(val(c.position_y));
            const run::ResumePoint r = run::point_de_reprise(score_.valeurs.duree_pas_ms, y);
            frame3_.Text7->setText(q(r.Text7));
            frame3_.Deb_perf_mn->setText(q(r.Deb_perf_mn));
            frame3_.Deb_perf_sec->setText(q(r.Deb_perf_sec));
            pasRestitue_ = y;
            // The check of a fault whose advance got no answer, said again where it applies.
            QString verifier;
            if (side && side->verifier && *side->verifier == static_cast<std::int32_t>(y))
                verifier = " - " + q(run::verifier_carton(*side->verifier));
            messages_.service(q(run::reprise_restituee(y, score_.valeurs.duree_pas_ms)) +
                              sansChoix + verifier);
        }
    }
    enCours_ = false;
    return ok;
}

} // namespace grivo
