/*
 * Builds the window that shows the book, with its canvas, side panel and menus, and turns the
 * operator's actions into calls on the model, the editor, the listening and the dialogs. Model
 * signals come back to rafraichir(), which refills the summary and the lists of checks, while
 * edits report through editer() and majEdition(), which shows a refusal and sets which menu
 * entries are usable. Undo and redo use one stack shared by the note edits and the tune's choices.
 * Saving, exporting and closing all consult this same state, and an edited book must be saved and
 * reopened from its file before it is punched.
 */
#include "score/book_view.h"

#include "app/dialogs.h"
#include "app/file_names.h"
#include "book/book_export.h"
#include "score/arrangement_dialog.h"
#include "score/book_canvas.h"
#include "score/book_editor.h"
#include "score/book_legend.h"
#include "score/book_listening.h"
#include "score/book_model.h"
#include "score/book_pieces.h"
#include "score/choice_dialogs.h"
#include "score/run_follow.h"
#include "score/score_import.h"
#include "score/sound_presets.h"
#include "score/tune_choices.h"

#include "app/files.h"
#include "app/numbers.h"
#include "app/shared_values.h"
#include "app/texts.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace grivo {

namespace {
// Takes millimetres; longueur_texte words the length, with the decimal separator in use.
QString metres(double mm) {
    return QString::fromStdString(score::longueur_texte(mm, decimal_separator()));
}
QString temps(double ms) {
    return QString::fromStdString(score::temps_texte(ms, decimal_separator()));
}
// Shown at the start and again with each new plan, when the hole described before no longer
// exists.
constexpr const char* kInfoTrou = "Cliquer sur un trou pour le décrire";
constexpr int kPlaceRole = Qt::UserRole; // where an entry of a list lies on the cardboard (mm)
} // namespace

// The order of the steps matters. The three dialogs come before buildEditMenu(), which gives them
// the undo keys; the editor comes before the menus that call it; buildSide() comes before the
// connections that use its boxes; and buildEditMenu() follows buildMenus(), because it inserts its
// menu among those already there.
BookView::BookView(BookModel& model, ScoreImport& score, RunFollow& follow,
                   BookListening& listening, TuneChoices& choices, Dialogs& dialogs,
                   QSettings& preferences, QWidget* parent)
    : QMainWindow(parent, Qt::Window), model_(model), score_(score), listening_(listening),
      choices_(choices), dialogs_(dialogs), preferences_(preferences) {
    setObjectName("Apercu_carton");
    setWindowTitle("Aperçu du carton");
    Carton = new BookCanvas(model, this);
    Suivi = new SuiviPanel(follow, this);
    Fenetre_transposition = new TranspositionDialog(choices, this);
    Fenetre_pistes = new PartsDialog(choices, model.nomNote(), this);
    Fenetre_arrangement = new ArrangementDialog(choices, this);
    Pile_annulation = new QUndoStack(this);
    // The choices and the editor receive the same stack, so undo steps back through both kinds of
    // change in the order they were made.
    choices.setPile(Pile_annulation);
    Editeur = new BookEditor(score, choices, *Pile_annulation, this);
    Carton->setEditeur(Editeur);
    buildSide();
    buildMenus();
    buildEditMenu();
    buildSoundMenu();
    connect(Carton, &BookCanvas::trouClique, this, [this](std::size_t i) {
        // Looking at a hole during a run: the view no longer runs after the head.
        if (model_.perforationEnCours() && Suivre_tete->isChecked()) Suivre_tete->setChecked(false);
        // Comes before the restart of the sound, because it sets trouChoisi_, which
        // basculerEcoute() takes as its starting point.
        montrerTrou(i);
        // While it plays, the sound goes there.
        if (listening_.joue()) {
            // basculerEcoute() is a toggle: called while the sound plays, it would stop it and go
            // no further. Stopping first makes it start again from the new hole.
            listening_.arreter();
            basculerEcoute();
        }
    });
    connect(&model, &BookModel::aChange, this, &BookView::rafraichir);
    connect(&model, &BookModel::nouveauPlan, this, [this] {
        Info_trou->setText(kInfoTrou);
        // What was said of the sound of the tune before goes with it.
        if (!listening_.joue()) Etat_son->clear();
        // It is an index into the punches of the former plan and would point at another hole in
        // the new one.
        trouChoisi_.reset();
        // The dialogs in view are refilled at once; hidden ones are filled by their menu entries
        // before they are shown.
        if (Fenetre_transposition->isVisible()) Fenetre_transposition->remplir();
        if (Fenetre_pistes->isVisible()) Fenetre_pistes->remplir();
        if (Fenetre_arrangement->isVisible()) Fenetre_arrangement->remplir();
        // The new plan may have changed what can be edited, copied or undone.
        majEdition();
    });
    connect(&model, &BookModel::largeurToucheChange, this, [this](const QString& text) {
        // Writing back the text the box already holds would move the cursor while the operator
        // types, since the change usually comes from this very box.
        if (Largeur_touche->text() != text) Largeur_touche->setText(text);
    });
    // The other half of the link: typing goes to the model, which signals back the same text, and
    // the comparison above ends the exchange.
    connect(Largeur_touche, &QLineEdit::textChanged, &model, &BookModel::setLargeurTouche);
    connect(&model, &BookModel::pasPlisChange, this, [this](const QString& text) {
        // The same guard for the fold pitch, which can also arrive from the side file when a
        // parameter file is loaded.
        if (Pas_plis->text() != text) Pas_plis->setText(text);
    });
    connect(Pas_plis, &QLineEdit::textChanged, &model, &BookModel::setPasPlis);
    resize(1040, 720);
}

BookView::~BookView() {
    // The stack is emptied after this body, when the window's children go, and says so: the
    // choices it would ask may be gone by then (the main window ends its children in order).
    disconnect(Pile_annulation, nullptr, this, nullptr);
}

// Builds "Fichier", "Affichage" and "Aide". The object names give each entry a fixed handle that
// does not depend on its caption.
void BookView::buildMenus() {
    QMenu* fichier = menuBar()->addMenu("Fichier");
    Enregistrer_carton = fichier->addAction("Enregistrer le carton sous...");
    Enregistrer_carton->setObjectName("Enregistrer_carton");
    Enregistrer_carton->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // This window's: the main window's Ctrl+S and Ctrl+C keep their meaning there.
    Enregistrer_carton->setShortcutContext(Qt::WindowShortcut);
    // The dialog that reads a scanned book: the main window composes it with this entry.
    Lire_carton = fichier->addAction("Lire un carton numérisé...");
    Lire_carton->setObjectName("Lire_carton");
    fichier->addSeparator();
    Exporter_svg = fichier->addAction("Exporter en SVG...");
    Exporter_svg->setObjectName("Exporter_svg");
    Exporter_pdf = fichier->addAction("Exporter en PDF...");
    Exporter_pdf->setObjectName("Exporter_pdf");
    Exporter_dxf = fichier->addAction("Exporter en DXF (découpe)...");
    Exporter_dxf->setObjectName("Exporter_dxf");
    Exporter_wav = fichier->addAction("Exporter le son en WAV...");
    Exporter_wav->setObjectName("Exporter_wav");
    Exporter_midi = fichier->addAction("Exporter le son en MIDI...");
    Exporter_midi->setObjectName("Exporter_midi");
    QMenu* pages = fichier->addMenu("Pages");
    // An action group is exclusive by default, so checking one page format unchecks the other two;
    // formatPages() relies on that.
    auto* group = new QActionGroup(this);
    auto format = [&](const char* name, const QString& caption) {
        QAction* a = pages->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        group->addAction(a);
        return a;
    };
    Page_A4 = format("Page_A4", "A4");
    Page_A3 = format("Page_A3", "A3");
    Page_long = format("Page_long", "Une seule bande (SVG pour découpe laser)");
    Page_A4->setChecked(true);
    pages->addSeparator();
    // Outside the group on purpose of use: the template can be combined with whichever page format
    // is checked.
    Gabarit = pages->addAction("Gabarit à perforer à la main");
    Gabarit->setObjectName("Gabarit");
    Gabarit->setCheckable(true);
    Gabarit->setToolTip("Pages blanches : chaque trou en contour fin avec son centre, les pistes "
                        "et les repères de raccord, pour perforer à la main");
    Longueur_table = pages->addAction("Longueur de la table de découpe...");
    Longueur_table->setObjectName("Longueur_table");
    Longueur_table->setToolTip("Les fichiers de découpe plus longs sont coupés en morceaux, aux "
                               "plis, pour la table de la découpeuse");
    connect(Longueur_table, &QAction::triggered, this, [this] {
        // Proposes the length in force. A closed or cancelled box leaves the preference as it was.
        const auto answer = dialogs_.input("Longueur de la table de découpe (mm) :",
                                           QString::number(longueurTable()));
        if (!answer) return;
        double mm = 0;
        // Reads with a point as decimal separator, as the proposed text is written by
        // QString::number. "0" or "-5" parses but is refused by the second test, and the message
        // quotes what was typed.
        if (score::locale_number(answer->toStdString(), '.', mm) && mm > 0)
            setLongueurTable(mm);
        else
            dialogs_.message(
                QString("Longueur de table non valide : « %1 » (en mm, plus de 0)").arg(*answer));
    });
    fichier->addSeparator();
    QAction* fermer = fichier->addAction("Fermer");
    fermer->setShortcut(QKeySequence::Close);
    connect(Enregistrer_carton, &QAction::triggered, this, &BookView::demanderEnregistrement);
    // The three drawing exports differ in their kind alone and share demanderExport().
    connect(Exporter_svg, &QAction::triggered, this, [this] { demanderExport(ExportKind::Svg); });
    connect(Exporter_pdf, &QAction::triggered, this, [this] { demanderExport(ExportKind::Pdf); });
    connect(Exporter_dxf, &QAction::triggered, this, [this] { demanderExport(ExportKind::Dxf); });
    // The flag chooses the format: true for WAV, false for MIDI.
    connect(Exporter_wav, &QAction::triggered, this, [this] { demanderExportSon(true); });
    connect(Exporter_midi, &QAction::triggered, this, [this] { demanderExportSon(false); });
    connect(fermer, &QAction::triggered, this, &QWidget::close);

    QMenu* affichage = menuBar()->addMenu("Affichage");
    Zoom_avant = affichage->addAction("Zoom avant");
    Zoom_avant->setObjectName("Zoom_avant");
    // The bare keys are added to the platform's own zoom shortcuts, so "+" works without Ctrl.
    Zoom_avant->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::Key_Plus)});
    Zoom_arriere = affichage->addAction("Zoom arrière");
    Zoom_arriere->setObjectName("Zoom_arriere");
    Zoom_arriere->setShortcuts({QKeySequence::ZoomOut, QKeySequence(Qt::Key_Minus)});
    Ajuster_largeur = affichage->addAction("Ajuster à la largeur");
    Ajuster_largeur->setObjectName("Ajuster_largeur");
    Ajuster_largeur->setShortcuts({QKeySequence("Ctrl+0"), QKeySequence(Qt::Key_0)});
    Suivre_tete = affichage->addAction("Suivre la tête");
    Suivre_tete->setObjectName("Suivre_tete");
    Suivre_tete->setCheckable(true);
    // Checked before toggled is connected, so the canvas hears of later changes and not of this
    // first state.
    Suivre_tete->setChecked(true);
    connect(Zoom_avant, &QAction::triggered, Carton, &BookCanvas::zoomAvant);
    connect(Zoom_arriere, &QAction::triggered, Carton, &BookCanvas::zoomArriere);
    connect(Ajuster_largeur, &QAction::triggered, Carton, &BookCanvas::ajusterLargeur);
    connect(Suivre_tete, &QAction::toggled, Carton, &BookCanvas::setSuivre);

    QMenu* aide = menuBar()->addMenu("Aide");
    Legende = aide->addAction("Légende");
    Legende->setObjectName("Legende_carton");
    Fenetre_legende = new BookLegend(this);
    connect(Legende, &QAction::triggered, this, [this] {
        // show() alone does not bring forward a window already open behind another; raise() does.
        Fenetre_legende->show();
        Fenetre_legende->raise();
    });
}

void BookView::buildEditMenu() {
    // After "Fichier": the menus of an editor.
    QMenu* edition = new QMenu("Édition", this);
    // The bar holds "Fichier", "Affichage" and "Aide" at this point, so entry 1 is "Affichage" and
    // the new menu lands just before it. With fewer entries value(1) would give null, and
    // insertMenu would append at the end.
    menuBar()->insertMenu(menuBar()->actions().value(1), edition);
    Annuler = edition->addAction("Annuler");
    Annuler->setObjectName("Annuler");
    Annuler->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Retablir = edition->addAction("Rétablir");
    Retablir->setObjectName("Retablir");
    Retablir->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // This window's own and its dialogs': the main window's keys keep their meaning there.
    for (QAction* a : {Annuler, Retablir}) {
        a->setShortcutContext(Qt::WindowShortcut);
        // A window shortcut works in the window of a widget that holds the action. The dialogs are
        // windows of their own, so the two actions are added to each for Ctrl+Z and Ctrl+Y to
        // answer there.
        for (QWidget* w : std::initializer_list<QWidget*>{Fenetre_transposition, Fenetre_pistes,
                                                          Fenetre_arrangement})
            w->addAction(a);
    }
    connect(Annuler, &QAction::triggered, this, [this] { annuler(); });
    connect(Retablir, &QAction::triggered, this, [this] { retablir(); });
    edition->addSeparator();
    buildNoteEdits(edition);
    // What can be undone, and the caption that names it, change with the stack's index, so the
    // menu follows each move.
    connect(Pile_annulation, &QUndoStack::indexChanged, this, &BookView::majEdition);
    connect(Pile_annulation, &QUndoStack::cleanChanged, this, &BookView::majEdition);
    // A freeze can begin or end without any edit, for which the stack sends no signal.
    connect(&choices_, &TuneChoices::figeChange, this, &BookView::majEdition);
    // Refreshed once more just before the menu opens, whatever signal may not have come.
    connect(edition, &QMenu::aboutToShow, this, &BookView::majEdition);
    // Sets the first state. The entries of "Morceau" do not exist yet, and majEdition() passes
    // over them.
    majEdition();
}

void BookView::buildNoteEdits(QMenu* edition) {
    // Makes one entry with its name, keys and slot. The slot may take the checked state, as
    // Mode_ajout does, or nothing at all: Qt drops the argument a functor does not accept.
    const auto action = [&](QMenu* menu, const char* name, const QString& caption,
                            QList<QKeySequence> keys, auto&& what) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setShortcuts(keys);
        // This window's: the main window's Ctrl+C ("Sauver Contexte") keeps its meaning there.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, what);
        return a;
    };
    using K = QKeySequence;
    // Drives the canvas and not the editor: the mode alters what a drag means and changes no note
    // by itself.
    Mode_ajout = action(edition, "Mode_ajout", "Ajouter des notes", {K(Qt::Key_Insert)},
                        [this](bool on) { Carton->setModeAjout(on); });
    Mode_ajout->setCheckable(true);
    Mode_ajout->setToolTip("Un glissé le long d'une piste ajoute une note (sinon avec Alt)");
    edition->addSeparator();
    // The pattern of most entries here: the editor tries the edit and returns its reason for
    // refusing, empty when it is done, and editer() shows it.
    Couper = action(edition, "Couper", "Couper", {K::Cut}, [this] { editer(Editeur->couper()); });
    // Copying changes no note, but majEdition() is still needed, since "Coller" becomes usable
    // once a passage is held.
    Copier = action(edition, "Copier", "Copier", {K::Copy}, [this] {
        const QString why = Editeur->copier();
        if (!why.isEmpty()) statusBar()->showMessage(why, 10000);
        majEdition();
    });
    Coller = action(edition, "Coller", "Coller", {K::Paste}, [this] { editer(Editeur->coller()); });
    Coller->setToolTip("Colle le passage copié au pas du dernier clic");
    Supprimer_notes = action(edition, "Supprimer_notes", "Supprimer", {K(Qt::Key_Delete)},
                             [this] { editer(Editeur->supprimer()); });
    Tout_selectionner = action(edition, "Tout_selectionner", "Tout sélectionner", {K::SelectAll},
                               [this] { Editeur->toutSelectionner(); });
    Deselectionner = action(edition, "Deselectionner", "Désélectionner", {K(Qt::Key_Escape)},
                            [this] { Editeur->deselectionner(); });
    edition->addSeparator();
    Scinder = action(edition, "Scinder", "Scinder au pas", {K(Qt::CTRL | Qt::Key_K)},
                     [this] { editer(Editeur->scinder()); });
    Scinder->setToolTip("Coupe en deux les notes sélectionnées au pas du dernier clic");
    Joindre = action(edition, "Joindre", "Joindre les notes", {K(Qt::CTRL | Qt::Key_J)},
                     [this] { editer(Editeur->joindre()); });
    // Shared by insertion and removal; inside this function the name hides the helper that words a
    // time. The question names the current step of the editor and proposes 10.
    const auto temps = [this](bool inserer) {
        const auto answer = dialogs_.input(
            QString(inserer ? "Pas à insérer au pas %1 :" : "Pas à retirer à partir du pas %1 :")
                .arg(Editeur->pasCourant()),
            "10");
        if (!answer) return;
        bool ok = false;
        const long n = answer->trimmed().toLong(&ok);
        // Text that is not a whole number, such as "abc", becomes the message itself. Any number,
        // even a negative one, goes on to the editor, whose answer is shown in the same way.
        editer(!ok       ? QString("Nombre de pas non valide : « %1 »").arg(*answer)
               : inserer ? Editeur->insererTemps(n)
                         : Editeur->retirerTemps(n));
    };
    Inserer_temps =
        action(edition, "Inserer_temps", "Insérer du temps...", {}, [temps] { temps(true); });
    Retirer_temps =
        action(edition, "Retirer_temps", "Retirer du temps...", {}, [temps] { temps(false); });
    QMenu* deplacer = edition->addMenu("Déplacer");
    // Shift by steps along the book, then by tracks across it: (-1, 0) is one step earlier and (0,
    // 1) one track further.
    const auto move = [this](long pas, int pistes) { editer(Editeur->deplacer(pas, pistes)); };
    Plus_tot =
        action(deplacer, "Plus_tot", "Un pas plus tôt", {K(Qt::Key_Up)}, [move] { move(-1, 0); });
    Plus_tard = action(deplacer, "Plus_tard", "Un pas plus tard", {K(Qt::Key_Down)},
                       [move] { move(1, 0); });
    // The length of a beat in steps is asked at each press, not when the menu is built, so it can
    // follow the book in hand.
    Temps_plus_tot =
        action(deplacer, "Temps_plus_tot", "Un temps plus tôt", {K(Qt::SHIFT | Qt::Key_Up)},
               [this, move] { move(-Editeur->pasDUnTemps(), 0); });
    Temps_plus_tard =
        action(deplacer, "Temps_plus_tard", "Un temps plus tard", {K(Qt::SHIFT | Qt::Key_Down)},
               [this, move] { move(Editeur->pasDUnTemps(), 0); });
    Piste_gauche = action(deplacer, "Piste_gauche", "Piste précédente", {K(Qt::Key_Left)},
                          [move] { move(0, -1); });
    Piste_droite = action(deplacer, "Piste_droite", "Piste suivante", {K(Qt::Key_Right)},
                          [move] { move(0, 1); });
    deplacer->addSeparator();
    // Ctrl moves the end of the selected notes and Ctrl+Shift their start; -1 is earlier in both
    // cases, so it shortens at the end and lengthens at the start.
    Fin_plus_tot = action(deplacer, "Fin_plus_tot", "Raccourcir la fin", {K(Qt::CTRL | Qt::Key_Up)},
                          [this] { editer(Editeur->changerFin(-1)); });
    Fin_plus_tard =
        action(deplacer, "Fin_plus_tard", "Allonger la fin", {K(Qt::CTRL | Qt::Key_Down)},
               [this] { editer(Editeur->changerFin(1)); });
    Debut_plus_tot = action(deplacer, "Debut_plus_tot", "Avancer le début",
                            {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)},
                            [this] { editer(Editeur->changerDebut(-1)); });
    Debut_plus_tard = action(deplacer, "Debut_plus_tard", "Retarder le début",
                             {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)},
                             [this] { editer(Editeur->changerDebut(1)); });
    // The selection shows in three places, each refreshed here: the highlight on the canvas, the
    // description at the side and the entries that need a selection.
    connect(Editeur, &BookEditor::selectionChangee, this, [this] {
        Carton->viewport()->update();
        decrireSelection();
        majEdition();
    });
    connect(Editeur, &BookEditor::editionChangee, this, &BookView::majEdition);
    // A gesture refused on the canvas is explained for 10 seconds in the status bar, as the
    // refusals of the menu are.
    connect(Carton, &BookCanvas::refus, this,
            [this](const QString& why) { statusBar()->showMessage(why, 10000); });
}

// The common end of an edit from the menu: an empty text means it was done, anything else is the
// reason it was not. The entries are brought up to date in both cases.
void BookView::editer(const QString& why) {
    if (!why.isEmpty()) statusBar()->showMessage(why, 10000);
    majEdition();
}

// Describes the selected notes in the side panel: one note by its name and track, several by their
// number, then the steps they cover.
void BookView::decrireSelection() {
    const std::vector<std::size_t>& sel = Editeur->selection();
    // An emptied selection leaves the panel as it is, so the description of a clicked hole is not
    // wiped out.
    if (sel.empty()) return;
    const std::vector<score::BookNote>& notes = Editeur->notes();
    // The span runs from the earliest first step to the latest last step, whatever the order of
    // the selection: notes over steps 10 to 14 and 12 to 20 give 10 to 20.
    long premier = score::premier_pas(notes[sel.front()]), dernier = premier;
    for (std::size_t i : sel) {
        premier = std::min(premier, score::premier_pas(notes[i]));
        dernier = std::max(dernier, score::dernier_pas(notes[i]));
    }
    const score::BookGeometry& g = model_.geometrie();
    if (sel.size() == 1 && trouChoisi_ && *trouChoisi_ < g.punches.size()) {
        // The hole clicked is of the note selected: its own description says more.
        const score::Punch& k = g.punches[*trouChoisi_];
        // The clicked hole belongs to the note when it lies on the same track and within its
        // steps, both ends included; montrerTrou() has then already filled the panel.
        if (k.track == score::piste_de(notes[sel.front()], Editeur->regles()) &&
            premier <= k.step && k.step <= dernier)
            return;
    }
    QString text;
    if (sel.size() == 1) {
        const score::BookNote& n = notes[sel.front()];
        const int piste = score::piste_de(n, Editeur->regles());
        // Tracks count from 1 and the vector from 0. A track of 0 or less, or beyond the last one,
        // means that the scale has no place for the note.
        text = piste > 0 && static_cast<std::size_t>(piste) <= g.tracks.size()
                   ? QString("Note %1 — piste %2")
                         .arg(track_label(g.tracks[static_cast<std::size_t>(piste - 1)],
                                          model_.nomNote()))
                         .arg(piste)
                   : QString("Note %1 hors gamme").arg(n.note);
    } else {
        text = QString("%1 notes sélectionnées").arg(sel.size());
    }
    // The time given is that of the first step, not the duration of the selection.
    text += QString("\nPas %1 à %2 — temps %3")
                .arg(premier)
                .arg(dernier)
                .arg(temps(score::temps_du_pas_ms(g, static_cast<double>(premier))));
    Info_trou->setText(text);
}

// Sets the state of the editing entries from the editor, the choices and the stack. It holds
// nothing of its own, so it can be called after any event, as often as needed.
void BookView::majEdition() {
    // Mode_ajout stands for the whole group of note entries, which buildNoteEdits() creates
    // together; before that there is nothing to enable.
    if (Editeur && Mode_ajout) {
        const bool libre = Editeur->fige().isEmpty();
        const bool choisies = !Editeur->selection().empty();
        // These entries change existing notes, so they need both an editor that is not frozen and
        // a selection.
        for (QAction* a : {Couper, Supprimer_notes, Scinder, Joindre, Plus_tot, Plus_tard,
                           Temps_plus_tot, Temps_plus_tard, Piste_gauche, Piste_droite,
                           Fin_plus_tot, Fin_plus_tard, Debut_plus_tot, Debut_plus_tard})
            a->setEnabled(libre && choisies);
        // Copying and deselecting alter no note and stay usable while the editor is frozen.
        Copier->setEnabled(choisies);
        Deselectionner->setEnabled(choisies);
        // Pasting needs a copied passage but no selection, since it lands at the step of the last
        // click.
        Coller->setEnabled(libre && Editeur->passageCopie());
        for (QAction* a : {Mode_ajout, Tout_selectionner, Inserer_temps, Retirer_temps})
            a->setEnabled(libre);
        // The choices convert the tune again: frozen while its notes are edited.
        const bool edite = Editeur->edite();
        // Null until buildSoundMenu() has run, which is later than the first call of this method.
        for (QAction* a : {Transposer, Pistes_canaux, Arranger, Arrangement_auto}) {
            if (!a) continue;
            a->setEnabled(!edite);
            // The tooltip tells why the entry is greyed; a null string takes the reason away
            // again.
            a->setToolTip(edite ? choices_.figeChoix() : QString());
        }
    }
    // Undo and redo ask the choices whether they are frozen, not the editor, because the stack
    // also holds changes of choices.
    const bool libre = choices_.fige().isEmpty();
    Annuler->setEnabled(libre && Pile_annulation->canUndo());
    Retablir->setEnabled(libre && Pile_annulation->canRedo());
    // The caption names the step that would be undone, and goes back to the bare word when there
    // is none.
    Annuler->setText(Pile_annulation->canUndo() ? "Annuler : " + Pile_annulation->undoText()
                                                : QString("Annuler"));
    Retablir->setText(Pile_annulation->canRedo() ? "Rétablir : " + Pile_annulation->redoText()
                                                 : QString("Rétablir"));
}

// Tests again what the menu entry already shows, since the method can be called without the menu.
// A freeze is explained in the status bar; an empty stack just returns false.
bool BookView::annuler() {
    const QString why = choices_.fige();
    if (!why.isEmpty() || !Pile_annulation->canUndo()) {
        if (!why.isEmpty()) statusBar()->showMessage(why, 10000);
        return false;
    }
    Pile_annulation->undo();
    return true;
}

// The counterpart of annuler(), with the same two conditions applied to the redo side of the
// stack.
bool BookView::retablir() {
    const QString why = choices_.fige();
    if (!why.isEmpty() || !Pile_annulation->canRedo()) {
        if (!why.isEmpty()) statusBar()->showMessage(why, 10000);
        return false;
    }
    Pile_annulation->redo();
    return true;
}

// The automatic arrangement is applied like any choice, under the name given here. An empty answer
// means it was accepted, and that is what the caller gets back as true.
bool BookView::arrangerAutomatiquement() {
    const QString why = choices_.appliquer(choices_.automatique(), "Arrangement automatique");
    if (!why.isEmpty()) statusBar()->showMessage(why, 10000);
    return why.isEmpty();
}

// Builds the side panel and makes it share a splitter with the canvas. The tabs are created
// without titles, which remplirVerifications() sets with their counts.
void BookView::buildSide() {
    auto* side = new QWidget(this);
    auto* v = new QVBoxLayout(side);
    Resume_carton = new QLabel(side);
    Resume_carton->setObjectName("Resume_carton");
    Resume_carton->setWordWrap(true);
    Info_trou = new QLabel(kInfoTrou, side);
    Info_trou->setObjectName("Info_trou");
    Info_trou->setWordWrap(true);
    Info_trou->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Room for several lines is reserved, so that the panel does not jump between a short and a
    // long description.
    Info_trou->setMinimumHeight(70);
    Info_trou->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* reglages = new QFormLayout;
    Pas_plis = new QLineEdit(side);
    Pas_plis->setObjectName("Pas_plis");
    Pas_plis->setToolTip("Distance entre deux plis du carton (mm), vide ou 0 : sans plis ; "
                         "gardée avec le fichier de paramètres");
    // Unlike its two neighbours this box has no link to the model: exporter() reads its text when
    // a file is written.
    Saignee = new QLineEdit(side);
    Saignee->setObjectName("Saignee");
    Saignee->setToolTip("Largeur de coupe du laser (mm), compensée dans les fichiers de découpe");
    Largeur_touche = new QLineEdit(side);
    Largeur_touche->setObjectName("Largeur_touche");
    // The grey "2" shows the width that applies when the box is empty.
    Largeur_touche->setPlaceholderText("2");
    Largeur_touche->setToolTip("Largeur de la touche qui lit le carton (mm), vide : 2 mm ; un pont "
                               "plus étroit laisse la note sonner ; gardée avec le fichier de "
                               "paramètres");
    reglages->addRow("Plis tous les (mm)", Pas_plis);
    reglages->addRow("Saignée de découpe (mm)", Saignee);
    reglages->addRow("Largeur de touche (mm)", Largeur_touche);
    Etat_son = new QLabel(side);
    Etat_son->setObjectName("Etat_son");
    Etat_son->setWordWrap(true);

    Verifications = new QTabWidget(side);
    Verifications->setObjectName("Verifications");
    // Every tab in view: the side is as wide as its tabs need, none behind a scroll arrow.
    Verifications->setUsesScrollButtons(false);
    Verifications->setElideMode(Qt::ElideNone);
    // Makes one list whose entries bring the canvas to their place when activated. The place is
    // read from the entry itself, so the slot has no need to know which check the line came from.
    auto list = [&](const char* name) {
        auto* l = new QListWidget(Verifications);
        l->setObjectName(name);
        connect(l, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            Carton->montrer(item->data(kPlaceRole).toPointF());
        });
        return l;
    };
    Liste_hors_gamme = list("Liste_hors_gamme");
    Liste_fusions = list("Liste_fusions");
    Liste_ponts_fins = list("Liste_ponts_fins");
    Liste_plis = list("Liste_plis");
    Liste_percussions = list("Liste_percussions");
    for (QListWidget* l :
         {Liste_hors_gamme, Liste_fusions, Liste_ponts_fins, Liste_plis, Liste_percussions})
        Verifications->addTab(l, QString());

    v->addWidget(Resume_carton);
    v->addWidget(Info_trou);
    v->addWidget(Etat_son);
    v->addWidget(Suivi);
    v->addLayout(reglages);
    // The stretch of 1 gives the lists the height left over by the widgets above.
    v->addWidget(Verifications, 1);
    // No fixed width: the side takes what its tabs need, all five in view, as their counts grow.

    auto* split = new QSplitter(this);
    split->addWidget(Carton);
    split->addWidget(side);
    // When the window grows, the extra width goes to the canvas and the side keeps its own.
    split->setStretchFactor(0, 1);
    setCentralWidget(split);
}

// Shown first, because rafraichir() does nothing while the window is hidden. The focus then goes
// to the canvas, so that the keyboard acts on the book and not on a box of the side.
void BookView::ouvrir() {
    show();
    rafraichir();
    raise();
    activateWindow();
    Carton->setFocus();
}

// Redraws the summary and the lists from the model. Changes that come while the window is hidden
// are skipped, which also spares the rebuild of the geometry.
void BookView::rafraichir() {
    if (isHidden()) return; // drawn again when it is opened
    const score::BookGeometry& g = model_.geometrie();
    // A refused geometry has no holes to list: the lists are emptied and the reason takes the
    // place of the summary.
    if (!g.ok()) {
        for (QListWidget* l :
             {Liste_hors_gamme, Liste_fusions, Liste_ponts_fins, Liste_plis, Liste_percussions})
            l->clear();
        Resume_carton->setText(QString::fromStdString(g.refus));
        return;
    }
    remplirVerifications(g);
    QString resume =
        QString("%1\nLongueur carton : %2 — largeur %3 mm\n%4 trous (%5 ouvertures, %6 ponts)")
            .arg(model_.planVide() && model_.fichierMidi().isEmpty() ? QString("Aucun fichier Midi")
                                                                     : model_.titre())
            .arg(metres(g.length_mm))
            .arg(g.width_mm, 0, 'f', 1)
            .arg(g.punches.size())
            .arg(g.openings.size())
            .arg(g.bridges.size());
    // Bounds come first because the call also refreshes the reason read in the next branch.
    if (const auto b = model_.bornes())
        resume += QString("\nBornes : pas %1 à %2").arg(b->first).arg(b->second);
    else if (!model_.planVide() && !model_.refusBornes().isEmpty())
        resume += "\n" + model_.refusBornes(); // bounds mean nothing before a conversion
    // Computing the summary asks for the checks and the holes on folds, both kept by the model, so
    // the lists filled above have already paid for them.
    if (!model_.planVide()) resume += "\nVérifications : " + model_.resumeVerifications();
    Resume_carton->setText(resume);
}

// Sorts the lines of the checks into the five lists, each entry carrying its place on the
// cardboard, then writes the counts in the tabs.
void BookView::remplirVerifications(const score::BookGeometry& g) {
    const score::BookChecks& c = model_.verifications();
    const char sep = decimal_separator();
    // Creating the entry with the list as parent also inserts it at the end; no addItem is needed.
    auto item = [&](QListWidget* l, const std::string& text, QPointF at) {
        auto* i = new QListWidgetItem(QString::fromStdString(text), l);
        i->setData(kPlaceRole, at);
    };
    // The position of a track numbered from 1. A track outside the scale has none, so its entry
    // points to x = 0 and still leads to the right step.
    auto x_of = [&g](int track) {
        return track >= 1 && static_cast<std::size_t>(track) <= g.tracks.size()
                   ? g.tracks[static_cast<std::size_t>(track - 1)].x_mm
                   : 0.0;
    };
    for (QListWidget* l :
         {Liste_hors_gamme, Liste_fusions, Liste_ponts_fins, Liste_plis, Liste_percussions}) {
        // Repainting is held back while the lists are filled and allowed again in the last loop; a
        // return between the two would leave them frozen.
        l->setUpdatesEnabled(false);
        l->clear();
    }
    for (const score::CheckLine& l :
         score::lignes_verifications(c, model_.nomNote(), model_.parties(), sep)) {
        // An inseparable pair is its merged note's line, marked.
        if (l.list == score::CheckList::Inseparables) continue;
        // What is neither out of scale, nor a thin bridge, nor a drum goes to the merged notes, so
        // a new kind of check would land there unless it is given a branch.
        QListWidget* list = l.list == score::CheckList::HorsGamme     ? Liste_hors_gamme
                            : l.list == score::CheckList::Ponts       ? Liste_ponts_fins
                            : l.list == score::CheckList::Percussions ? Liste_percussions
                                                                      : Liste_fusions;
        // The place is the centre of the punch along the book, so activating the line shows the
        // hole itself.
        item(list, l.text + (l.inseparable ? " — inséparable" : ""),
             QPointF(x_of(l.track), score::punch_centre_mm(g, static_cast<double>(l.step))));
    }
    for (const score::TrouSurPli& t : model_.trousSurPlis()) {
        // A negative note counts as 0, and the index of its name is held within 0 to 127, the
        // range of MIDI notes.
        const int note = std::max(t.note, 0);
        item(Liste_plis,
             score::ligne_verification(
                 model_.nomNote()[static_cast<std::size_t>(std::clamp(note, 0, 127))], note,
                 t.temps_ms, t.step, {t.track}, sep),
             QPointF(x_of(t.track), t.pli_mm));
    }
    const std::pair<QListWidget*, QString> titles[] = {{Liste_hors_gamme, "Hors gamme"},
                                                       {Liste_fusions, "Fusions"},
                                                       {Liste_ponts_fins, "Ponts fins"},
                                                       {Liste_plis, "Plis"},
                                                       {Liste_percussions, "Percussions"}};
    for (const auto& [l, title] : titles) {
        // The count is read from the list just filled, so three holes on folds give "Plis (3)".
        Verifications->setTabText(Verifications->indexOf(l),
                                  QString("%1 (%2)").arg(title).arg(l->count()));
        l->setUpdatesEnabled(true);
    }
}

// Describes one punch in the side panel and remembers it as the place where listening starts. An
// index beyond the present punches is ignored, which leaves the former choice in place.
void BookView::montrerTrou(std::size_t i) {
    // The calls to perfores() further down ask for the geometry again, but it is up to date by
    // then, so these references stay valid to the end.
    const score::BookGeometry& g = model_.geometrie();
    if (i >= g.punches.size()) return;
    const score::Punch& k = g.punches[i];
    const score::Opening& o = g.openings[k.opening];
    const score::BookTrack& t = g.tracks[static_cast<std::size_t>(k.track - 1)];
    // An opening is a run of consecutive entries in punches_by_track: with first at 4 and count at
    // 3 it covers entries 4, 5 and 6. Each entry is in turn an index into punches, hence the
    // double lookup.
    const long first = g.punches[g.punches_by_track[o.first]].step;
    const long last = g.punches[g.punches_by_track[o.first + o.count - 1]].step;
    trouChoisi_ = i; // "Écouter" starts here
    QString text = QString("Note %1 — piste %2\nPas %3 — temps %4")
                       .arg(track_label(t, model_.nomNote()))
                       .arg(k.track)
                       .arg(k.step)
                       .arg(temps(score::temps_du_pas_ms(g, static_cast<double>(k.step))));
    // Only an opening that forms a slot is described by its extent and its number of punches.
    if (o.slot())
        text += QString("\nFente du pas %1 au pas %2 (%3 coups)").arg(first).arg(last).arg(o.count);
    if (k.at_stop) text += "\nArrêt intermédiaire";
    // The size is checked before the mark is read, since the marks are a vector apart from the
    // punches.
    if (i < model_.perfores().size() && model_.perfores()[i]) text += "\nDéjà perforé";
    Info_trou->setText(text);
}

namespace {
constexpr const char* kLongueurTable = "decoupe/longueur_table_mm";
} // namespace

// The preference is trusted only if it reads as a number above 0; absent, unreadable or null, it
// gives way to the default length.
double BookView::longueurTable() const {
    bool ok = false;
    const double mm = preferences_.value(kLongueurTable).toDouble(&ok);
    return ok && mm > 0 ? mm : score::kLongueurTableParDefaut;
}

// Stores without checking, as the menu entry has tested the value and longueurTable() tests it
// again on reading.
void BookView::setLongueurTable(double mm) {
    preferences_.setValue(kLongueurTable, mm);
}

// A4 is the answer when neither of the other two formats is checked.
score::PageFormat BookView::formatPages() const {
    if (Page_A3->isChecked()) return score::PageFormat::A3;
    if (Page_long->isChecked()) return score::PageFormat::Long;
    return score::PageFormat::A4;
}

// Files are proposed beside the MIDI file in hand; before any conversion, in the program's folder.
QString BookView::dossierExport() const {
    const QString midi = model_.fichierMidi();
    if (!midi.isEmpty()) return QFileInfo(midi).absolutePath();
    return model_.dossierProgramme();
}

// Asks for a path suited to the kind of file and passes it to exporter(). Without a path nothing
// is written.
void BookView::demanderExport(ExportKind kind) {
    const char* suffix = kind == ExportKind::Pdf   ? ".pdf"
                         : kind == ExportKind::Dxf ? ".dxf"
                                                   : ".svg";
    // Captions and patterns alternate, separated by "|", in the form saveFile() is given
    // throughout this window.
    const char* filter = kind == ExportKind::Pdf   ? "PDF (*.pdf)|*.pdf|Tous (*.*)|*.*|"
                         : kind == ExportKind::Dxf ? "DXF (*.dxf)|*.dxf|Tous (*.*)|*.*|"
                                                   : "SVG (*.svg)|*.svg|Tous (*.*)|*.*|";
    // Uses titre(), not titreAffiche(), because this text becomes a file name and not something to
    // read.
    const QString name = dossierExport() + "/" + model_.titre() + suffix;
    const auto path = dialogs_.saveFile(name, filter);
    if (path) exporter(kind, *path);
}

// Returns true only when a file was really written: a closed dialog and a failed save both give
// false, and confirmerAbandon() and enregistrerAvantPerforation() depend on it.
bool BookView::demanderEnregistrement() {
    // "air-livre.mid" beside "air.mid"; a book file keeps its own name.
    const QString titre = model_.titre();
    // The suffix is added once: "air" gives "air-livre.mid", and "air-livre" also gives
    // "air-livre.mid" instead of doubling it.
    const QString name =
        dossierExport() + "/" + (titre.endsWith("-livre") ? titre : titre + "-livre") + ".mid";
    const auto path = dialogs_.saveFile(name, "Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|");
    return path && enregistrerCarton(*path);
}

// Writes the book as a MIDI file, and notes the save in the editor only after the write has
// succeeded, so a failure leaves the book marked as modified.
bool BookView::enregistrerCarton(const QString& path) {
    QString message;
    bool ok = false;
    // Each branch is reached if the one before found nothing wrong; f, declared in the second
    // condition, stays in scope for the later ones, so the bytes checked are the bytes written.
    if (model_.planVide()) {
        message = "Rien à enregistrer : aucun carton";
    } else if (const score::LivreMidi f = model_.fichierDuLivre(); !f.ok()) {
        message = q(f.refus);
    } else if (!write_file_atomically(path_bytes(path), f.octets)) {
        message = QString("Carton non enregistré : écriture impossible de %1").arg(path);
    } else {
        // Opened again, the file is the book: no choice of another file of that name applies.
        choices_.retenir(path_bytes(path), {});
        message = QString("Carton enregistré : %1").arg(path);
        ok = true;
        // From here confirmerAbandon() has nothing to ask, and the path lets
        // enregistrerAvantPerforation() reopen this file without asking for one.
        Editeur->marquerEnregistre();
        cheminEnregistre_ = path;
    }
    statusBar()->showMessage(message, 10000);
    // A success stays in the status bar; a failure also opens a box, so it cannot pass unseen.
    if (!ok) dialogs_.message(message);
    return ok;
}

// Collects the settings of the window into one request and hands it over with the geometry.
// Success or failure comes back as a message, shown in the same two ways as for a save.
bool BookView::exporter(ExportKind kind, const QString& path) {
    ExportRequest request;
    request.path = path;
    request.kind = kind;
    // A DXF file serves for cutting and takes the single strip whatever page format is checked.
    request.format = kind == ExportKind::Dxf ? score::PageFormat::Long : formatPages();
    request.title = model_.titreAffiche();
    // An empty box means no compensation, and a negative width is brought up to 0.
    request.kerf_mm = std::max(0.0, val(Saignee->text().toStdString()));
    request.gabarit = Gabarit->isChecked();
    request.longueur_max_mm = longueurTable();
    // Carries the bounds and nothing else: the punched marks and the head belong to the view of a
    // run and are left unset. Without valid bounds the steps keep their default values.
    BookRunState bounds;
    if (const auto b = model_.bornes()) {
        bounds.start_step = b->first;
        bounds.end_step = b->second;
    }
    const ExportResult r = exporter_carton(model_.geometrie(), request, model_.nomNote(), bounds);
    statusBar()->showMessage(r.message, 10000);
    if (!r.ok) dialogs_.message(r.message);
    return r.ok;
}

} // namespace grivo

namespace grivo {

// Builds "Son" and "Morceau" and connects the listening to the window. The starting checks are
// read from the listening, so the menu agrees with a source and an instrument chosen earlier.
void BookView::buildSoundMenu() {
    QMenu* son = menuBar()->addMenu("Son");
    Ecouter = son->addAction("Écouter");
    Ecouter->setObjectName("Ecouter");
    // A click flips the check by itself before the slot runs; soundState() then sets it to what
    // the sound really does.
    Ecouter->setCheckable(true);
    Ecouter->setShortcut(QKeySequence(Qt::Key_Space));
    Ecouter->setToolTip("Écouter le carton depuis le trou cliqué, sinon depuis le début "
                        "(Espace : écouter ou arrêter)");
    Ecouter_debut = son->addAction("Écouter depuis le début");
    Ecouter_debut->setObjectName("Ecouter_debut");
    Ecouter_debut->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space));
    son->addSeparator();
    // Two exclusive groups, one for the source and one for the instrument, so that choosing in one
    // leaves the other alone.
    auto* sources = new QActionGroup(this);
    Son_carton = son->addAction("Ce que joue le carton");
    Son_carton->setObjectName("Son_carton");
    Son_fichier = son->addAction("Le fichier Midi tel qu'il est écrit");
    Son_fichier->setObjectName("Son_fichier");
    for (QAction* a : {Son_carton, Son_fichier}) {
        a->setCheckable(true);
        sources->addAction(a);
    }
    (listening_.source() == BookListening::Source::Fichier ? Son_fichier : Son_carton)
        ->setChecked(true);
    QMenu* instrument = son->addMenu("Instrument");
    auto* presets = new QActionGroup(this);
    // Adds one instrument to the menu. The object name counts from 1 as instrument lists do, so
    // programme 0 is "Programme_1", while the data and the slot keep the value from 0.
    const auto preset = [&](int programme) {
        QAction* a = instrument->addAction(nom_du_programme(programme));
        a->setObjectName(QString("Programme_%1").arg(programme + 1));
        a->setCheckable(true);
        a->setData(programme);
        presets->addAction(a);
        Programmes.push_back(a);
        // triggered comes from the operator and not from setChecked(), so the checks set below do
        // not call setProgramme().
        connect(a, &QAction::triggered, this,
                [this, programme] { listening_.setProgramme(programme); });
        return a;
    };
    // Becomes true if the programme in use is one of the presets; otherwise it gets an entry of
    // its own below, or no instrument would appear checked.
    bool known = false;
    for (const SoundPreset& p : sound_presets()) {
        preset(p.programme)->setChecked(p.programme == listening_.programme());
        known = known || p.programme == listening_.programme();
    }
    if (!known) preset(listening_.programme())->setChecked(true); // kept from before
    connect(Ecouter, &QAction::triggered, this, [this] { basculerEcoute(); });
    connect(Ecouter_debut, &QAction::triggered, this, [this] { ecouterDepuis(0); });
    connect(Son_carton, &QAction::triggered, this,
            [this] { listening_.setSource(BookListening::Source::Carton); });
    connect(Son_fichier, &QAction::triggered, this,
            [this] { listening_.setSource(BookListening::Source::Fichier); });
    connect(&listening_, &BookListening::etatChange, this, &BookView::soundState);
    // Follows the sound: moves the cursor on the canvas and writes the time in the side panel.
    connect(&listening_, &BookListening::position, this, [this](double ms) {
        const score::BookGeometry& g = model_.geometrie();
        // Time becomes steps, then millimetres: at 50 ms and 3 mm per step, 1000 ms is 20 steps,
        // or 60 mm. The test on the duration avoids a division by 0.
        if (g.ok() && g.duree_pas_ms > 0) Carton->setCurseur(ms / g.duree_pas_ms * g.pas_mm);
        Etat_son->setText(QString("Écoute : %1").arg(temps(ms)));
    });
    connect(&listening_, &BookListening::sansSon, this, [this](const QString& why) {
        Etat_son->setText(why);
        statusBar()->showMessage(why, 10000);
    });
    // The success flag is ignored because the message already tells how the export ended.
    connect(&listening_, &BookListening::exportFini, this, [this](bool, const QString& message) {
        Etat_son->setText(message);
        statusBar()->showMessage(message, 10000);
    });

    QMenu* morceau = menuBar()->addMenu("Morceau");
    Transposer = morceau->addAction("Transposer...");
    Transposer->setObjectName("Transposer");
    Pistes_canaux = morceau->addAction("Pistes et canaux...");
    Pistes_canaux->setObjectName("Pistes_canaux");
    morceau->addSeparator();
    Arranger = morceau->addAction("Arranger...");
    Arranger->setObjectName("Arranger");
    Arrangement_auto = morceau->addAction("Arrangement automatique");
    Arrangement_auto->setObjectName("Arrangement_auto");
    // Filled before it is shown, so the dialog opens on the present tune; the two dialogs below do
    // the same.
    connect(Arranger, &QAction::triggered, this, [this] {
        Fenetre_arrangement->remplir();
        Fenetre_arrangement->show();
        Fenetre_arrangement->raise();
    });
    // The answer is dropped here, since a refusal has already been shown in the status bar.
    connect(Arrangement_auto, &QAction::triggered, this, [this] { arrangerAutomatiquement(); });
    connect(Transposer, &QAction::triggered, this, [this] {
        Fenetre_transposition->remplir();
        Fenetre_transposition->show();
        Fenetre_transposition->raise();
    });
    connect(Pistes_canaux, &QAction::triggered, this, [this] {
        Fenetre_pistes->remplir();
        Fenetre_pistes->show();
        Fenetre_pistes->raise();
    });
}

// Brings the menu and the canvas in line with the sound, however it started or stopped.
// setChecked() does not send triggered, so this does not call basculerEcoute() back.
void BookView::soundState(bool playing) {
    Ecouter->setChecked(playing);
    if (!playing) Carton->setCurseur(std::nullopt);
}

// Stops the sound if it plays, otherwise starts it from the most precise place known: the hole
// clicked, else the first note of the selection, else the beginning.
void BookView::basculerEcoute() {
    if (listening_.joue()) {
        listening_.arreter();
        Etat_son->clear();
        return;
    }
    const score::BookGeometry& g = model_.geometrie();
    double from = 0;
    // The index is checked against the present punches, because an edit may have left fewer of
    // them. A time below 0 is brought up to 0.
    if (trouChoisi_ && g.ok() && *trouChoisi_ < g.punches.size())
        from = std::max(
            0.0, score::temps_du_pas_ms(g, static_cast<double>(g.punches[*trouChoisi_].step)));
    else if (!Editeur->selection().empty() && g.ok())
        // From the first note selected (the book as edited).
        from = std::max(
            0.0, score::temps_du_pas_ms(g, static_cast<double>(score::premier_pas(
                                               Editeur->notes()[Editeur->selection().front()]))));
    // Without a usable hole or selection, or with a refused geometry, from is still 0.
    ecouterDepuis(from);
}

// Starts the sound at a time in milliseconds.
void BookView::ecouterDepuis(double ms) {
    if (listening_.notes().empty()) {
        // The click has already checked the entry; with nothing to play no change of state would
        // come to correct it, so it is set here.
        Ecouter->setChecked(listening_.joue());
        Etat_son->setText("Rien à écouter : aucune note dans le carton");
        return;
    }
    // Shown while the output opens; the first position or the reason for silence replaces it.
    Etat_son->setText("Ouverture de la sortie audio…");
    listening_.ecouter(ms);
}

// Tells whether the book in hand may be left. An unmodified one may, without a question.
bool BookView::confirmerAbandon() {
    if (!Editeur->modifie()) return true;
    const std::optional<int> answer = dialogs_.choice(
        "Le carton a été modifié. Enregistrer les modifications ?", {"Oui", "Non", "Annuler"});
    // The answer is the index of the button. After "Oui", leaving depends on the save: closing the
    // file dialog or failing to write keeps the operator here.
    if (answer == 0) return demanderEnregistrement();
    return answer == 1; // Annuler, or the box closed: the operator stays
}

// Makes sure an edited book exists as a file before it is punched, and returns false if the run
// must not start. A book without edits goes through untouched.
bool BookView::enregistrerAvantPerforation() {
    if (!Editeur->edite()) return true;
    // Saved again if it changed since the last save, or if no path is known; otherwise the file
    // already written serves.
    if (Editeur->modifie() || cheminEnregistre_.isEmpty()) {
        statusBar()->showMessage("Le carton modifié est enregistré avant d'être perforé", 10000);
        if (!demanderEnregistrement()) {
            statusBar()->showMessage(
                "Perforation non commencée : le carton modifié n'est pas enregistré", 10000);
            return false;
        }
    }
    // The book file opened as the file in hand: the run and its context name it.
    const OpenResult r = score_.ouvre_fichier(path_bytes(cheminEnregistre_));
    // Saving is not enough: a file that could not be read back also holds the run.
    return r.lu;
}

// Opens a book file together with notes supplied by the caller, which become the edited book.
bool BookView::ouvrirLivre(const std::vector<score::BookNote>& notes, const QString& path,
                           const std::vector<std::size_t>& selection) {
    // Asked first, since opening the file replaces the book in hand and its unsaved edits.
    if (!confirmerAbandon()) return false;
    // The file is opened before the editor takes the notes; if it cannot be read, the editor and
    // the saved path are left alone.
    if (!score_.ouvre_fichier(path_bytes(path)).lu) return false;
    Editeur->ouvrirLivre(notes, selection);
    // The path and the saved mark go together: the notes count as already stored in this file, so
    // neither closing nor punching asks for a save until they change.
    cheminEnregistre_ = path;
    Editeur->marquerEnregistre();
    ouvrir();
    return true;
}

// Ignoring the event keeps the window open, as the operator chose to stay or the save did not
// succeed.
void BookView::closeEvent(QCloseEvent* e) {
    if (!confirmerAbandon()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void BookView::hideEvent(QHideEvent* e) {
    // The sound goes with the view that plays it.
    if (listening_.joue()) listening_.arreter();
    QMainWindow::hideEvent(e);
}

// Proposes a name that tells which of the two sources is heard: "air-carton.wav" for the
// cardboard, "air-fichier.wav" for the MIDI file as written.
void BookView::demanderExportSon(bool wav) {
    const bool carton = listening_.source() == BookListening::Source::Carton;
    // Never the MIDI file's own name: "air-carton.mid" beside "air.mid".
    const QString name = QString("%1/%2-%3%4")
                             .arg(dossierExport(), model_.titre(), carton ? "carton" : "fichier",
                                  wav ? ".wav" : ".mid");
    const auto path = dialogs_.saveFile(name, wav ? "WAV (*.wav)|*.wav|Tous (*.*)|*.*|"
                                                  : "Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|");
    if (path) exporterSon(wav, *path);
}

// Exports the sound of the current source. An empty one is refused before either format is tried.
bool BookView::exporterSon(bool wav, const QString& path) {
    QString message;
    bool ok = false;
    if (listening_.notes().empty()) {
        message = "Rien à exporter : aucune note dans le carton";
    } else if (!wav) {
        // The MIDI file is finished when this returns, with the message filled in by the call.
        ok = listening_.exporterMidi(path, message);
    } else if (listening_.exporterWav(path)) {
        // The WAV export goes on after this method returns, so true means started, not finished;
        // exportFini brings the final message.
        message = QString("Export du son en cours : %1").arg(path);
        ok = true;
    } else {
        message = "Un export du son est déjà en cours";
    }
    // Replaces the listening text in the panel, where the end of a WAV export will also appear.
    Etat_son->setText(message);
    statusBar()->showMessage(message, 10000);
    if (!ok) dialogs_.message(message);
    return ok;
}

} // namespace grivo
