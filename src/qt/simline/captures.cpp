#include "simline/captures.h"

#include "app/dialogs.h"
#include "app/form3.h"
#include "app/journal_window.h"
#include "app/menus.h"
#include "app/run_progress.h"
#include "app/wait.h"
#include "book/book_export.h"
#include "book/book_painter.h"
#include "config/axis_settings_panels.h"
#include "config/parameter_file.h"
#include "link/eeprom_utility.h"
#include "link/machine_link.h"
#include "manual/manual_panels.h"
#include "run/punching_run.h"
#include "score/arrangement_dialog.h"
#include "score/book_canvas.h"
#include "score/book_checks.h"
#include "score/book_editor.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/choice_dialogs.h"
#include "score/perforation_panel.h"
#include "score/run_follow.h"
#include "score/smf_builder.h"
#include "simline/in_process_line.h"
#include "vision/reading_dialog.h"
#include "window/form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace grivo {

namespace {

constexpr int kPort = 7; // the port of Demo.set
// The pictures of the run are taken once this many holes are punched; the machine answers
// "C" to a later punch, a fault stop, and the run goes on after "Continuer" up to its end bound.
constexpr int kTrousAvantPhotos = 120;
constexpr int kCoupEnDefaut = 200;
constexpr const char* kFinMinutes = "0";
constexpr const char* kFinSecondes = "10";

class Pictures {
public:
    explicit Pictures(const QString& folder) : dir_(folder) {}
    bool ready() const { return dir_.mkpath("."); }
    bool ok() const { return ok_; }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // The widget as it is drawn now, at its own size; PNG at the highest compression.
    void take(QWidget* w, const char* name) {
        QCoreApplication::processEvents();
        const QString file = path(name);
        const bool saved = w->grab().toImage().save(file, "PNG", 0);
        std::fprintf(stderr, "%s %s\n", saved ? "grivo: capture" : "grivo: capture impossible :",
                     file.toLocal8Bit().constData());
        ok_ = ok_ && saved;
    }
    void fail(const char* why) {
        std::fprintf(stderr, "grivo: %s\n", why);
        ok_ = false;
    }

private:
    QDir dir_;
    bool ok_ = true;
};

// The three pages, the bridge planner, the detectors, the About box and the EEPROM utility,
// the example instrument loaded (so the machine is connected).
void captures_pages(Form1& f, const QString& folder, Pictures& p) {
    f.menus->fenetre_perforation->trigger();
    p.take(&f, "perforation.png");
    f.parameterFile->loadFile(QFile::encodeName(QDir(folder).filePath("Demo.set")).toStdString());
    if (!f.SComm1->isOpen()) p.fail("la machine simulée ne répond pas");

    f.menus->fenetre_moteurs->trigger();
    p.take(&f, "moteurs.png");
    f.menus->fenetre_notes->trigger();
    p.take(&f, "notes.png");
    f.menus->fenetre_moteurs->trigger();
    f.Frame8->Def_ponts->click();
    f.Calc_ponts->Calculer_ponts_Y->click(); // the solutions of the current settings
    if (f.Calc_ponts->isHidden()) p.fail("le calcul des ponts ne s'ouvre pas");
    p.take(&f, "ponts.png");
    f.menus->fenetre_moteurs->trigger(); // closes the planner

    QPushButton* detecteurs = f.Detecteur->visu_detecteurs;
    detecteurs->click();
    attente_ms(500); // a few polls
    p.take(&f, "detecteurs.png");
    detecteurs->click();

    f.menus->apropos->trigger();
    p.take(f.form3(), "apropos.png");
    f.form3()->close();

    f.eepromUtility->affichage();
    Form2* eeprom = f.eepromUtility->form2();
    eeprom->adress->setText("12");
    eeprom->Command1->click(); // the byte read into "Valeur"
    p.take(eeprom, "eeprom.png");
    eeprom->close();
    f.menus->fenetre_perforation->trigger();
}

// During the run: the page with its counters, the follow-up, the book view and a close look.
void captures_pendant(Form1& f, Pictures& p) {
    p.take(&f, "perforation_en_cours.png");
    f.menus->suivi_perforation->trigger();
    f.Suivi_perforation->resize(360, f.Suivi_perforation->sizeHint().height());
    p.take(f.Suivi_perforation, "suivi.png");
    f.Suivi_perforation->close();
    BookView* view = f.Apercu_carton;
    view->ouvrir();
    p.take(view, "apercu_perforation.png");
    BookCanvas* canvas = view->Carton;
    const double echelle = canvas->echelle();
    canvas->setEchelle(echelle * 4, canvas->viewport()->rect().center());
    p.take(view, "apercu_zoom.png");
    canvas->setEchelle(echelle, canvas->viewport()->rect().center());
    f.activateWindow();
}

// The book view empty and converted, then a real run on the simulated machine between 0 and
// the end bound: pictures during it, at the fault stop (then "Continuer"), and the journal.
void captures_carton(Form1& f, const QString& folder, ScriptedDialogs& answers, Pictures& p) {
    BookView* view = f.Apercu_carton;
    view->resize(900, 640);
    view->ouvrir();
    p.take(view, "apercu_vide.png");
    view->close();

    answers.openAnswers.push_back({QDir(folder).filePath("Demo.mid")});
    f.menus->Ouvre_midi->trigger();
    attente_ms(300); // the picture follows the settings a moment later
    p.take(&f, "perforation_prete.png");
    const score::BookGeometry& g = f.bookModel->geometrie();
    if (g.punches.empty()) {
        p.fail("l'aperçu du carton est vide");
        return;
    }
    view->ouvrir();
    view->montrerTrou(g.punches.size() / 5);
    p.take(view, "apercu_carton.png");
    view->close();

    f.Frame3->Fin_perf_mn->setText(kFinMinutes);
    f.Frame3->Fin_perf_sec->setText(kFinSecondes);
    QObject context;
    int trous = 0;
    bool pausePending = false;
    QObject::connect(f.progress, &RunProgress::holePunched, &context, [&] {
        if (++trous == kTrousAvantPhotos)
            QTimer::singleShot(0, &context, [&] { captures_pendant(f, p); });
    });
    QObject::connect(f.progress, &RunProgress::runPaused, &context,
                     [&](bool fault) { pausePending = fault; });
    // The run waits in its pause loop once it has closed the command group.
    QObject::connect(f.SComm1, &MachineLink::frameSent, &context, [&](const QByteArray& bytes) {
        if (!pausePending || bytes != "ZGxxxxx\n") return;
        pausePending = false;
        QTimer::singleShot(0, &context, [&] {
            p.take(&f, "perforation_defaut.png");
            f.Frame3->Command12->click(); // "Continuer"
        });
    });
    f.Frame3->Command11->click(); // returns when the run is over
    if (trous < kTrousAvantPhotos) p.fail("la perforation s'est arrêtée trop tôt");

    // The journal after the normal end (the fault stop and the resume before it).
    f.menus->journal_messages->trigger();
    p.take(f.Journal, "journal.png");
    f.Journal->close();
}

// A second tune to show the checks: repeated notes played legato (merged, or a bridge too
// thin), one note outside the scale, a long note with the bridge rule's own bridges.
std::string air_a_verifier() {
    score::SmfBuilder b(0, 500); // 1 ms a tick
    std::uint32_t wait = 500;
    for (int phrase = 0; phrase < 6; ++phrase) {
        const int note = phrase % 2 ? 67 : 60;
        for (int k = 0; k < 4; ++k) {
            b.noteOn(wait, 1, note, 90).noteOff(400, 1, note);
            wait = 0;
        }
        b.noteOn(200, 1, 64, 90).noteOff(300, 1, 64);
        b.noteOn(0, 1, phrase == 3 ? 37 : 72, 90).noteOff(2500, 1, phrase == 3 ? 37 : 72);
        wait = 300;
    }
    b.endOfTrack();
    return b.bytes();
}

// The tune `bytes` written as `name` in the program folder and opened from the menu, after the
// run; false when it could not be written.
bool ouvrir_air(Form1& f, const QString& folder, ScriptedDialogs& answers, const char* name,
                const std::string& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        return false;
    file.close();
    answers.openAnswers.push_back({path});
    f.menus->fenetre_perforation->trigger(); // "Ouvrir Fichier Midi..." enabled again
    f.menus->Ouvre_midi->trigger();
    attente_ms(300);
    return true;
}

// After the run, a second tune: the book view starts clean, then its checks and the folds.
void captures_second_air(Form1& f, const QString& folder, ScriptedDialogs& answers, Pictures& p) {
    if (!ouvrir_air(f, folder, answers, "Legato.mid", air_a_verifier())) {
        p.fail("second morceau impossible à écrire");
        return;
    }
    BookView* view = f.Apercu_carton;
    view->resize(1040, 680);
    view->ouvrir();
    if (f.bookModel->verifications().fusions.empty()) p.fail("le second morceau n'a pas de fusion");
    p.take(view, "apercu_second.png");
    // Each list, its first line chosen: the book brought there, zoomed in.
    view->Carton->setEchelle(view->Carton->echelle() * 3, QPoint(0, 0));
    auto show_first = [&](QListWidget* list, const char* name) {
        view->Verifications->setCurrentWidget(list);
        if (list->count() == 0) return;
        list->setCurrentRow(0);
        emit list->itemActivated(list->item(0));
        p.take(view, name);
    };
    show_first(view->Liste_fusions, "apercu_fusions.png");
    show_first(view->Liste_ponts_fins, "apercu_ponts_fins.png");
    view->Pas_plis->setText("60");
    attente_ms(300);
    if (view->Liste_plis->count() == 0) p.fail("aucun trou sur un pli");
    show_first(view->Liste_plis, "apercu_plis.png");
    view->Pas_plis->setText("");
    view->close();
}

// A tune written for a small band, to fit to the organ: a melody in E flat (notes the scale
// lacks), a bass partly below the scale, chords, and drums on channel 10.
std::string air_orchestre() {
    score::SmfBuilder b(1, 480);
    b.track().meta(0, 0x03, "Tempo").tempo(0, 600000).endOfTrack();
    b.track().meta(0, 0x03, "Mélodie").meta(0, 0x04, "Flûte").raw({0x00, 0xC0, 73});
    static const int melody[] = {63, 65, 67, 68, 70, 72, 74, 75, 74, 72, 70, 68, 67, 65, 63, 70};
    for (int k = 0; k < 16; ++k)
        b.noteOn(k == 0 ? 0 : 40, 1, melody[k], 90).noteOff(k % 4 == 3 ? 680 : 200, 1, melody[k]);
    b.endOfTrack();
    b.track().meta(0, 0x03, "Accompagnement").raw({0x00, 0xC1, 32}).raw({0x00, 0xC2, 0});
    static const int bass[] = {39, 44, 46, 51};
    for (int k = 0; k < 4; ++k)
        b.noteOn(k == 0 ? 0 : 60, 2, bass[k], 90).noteOff(900, 2, bass[k]);
    for (int k = 0; k < 4; ++k) {
        const int root = 63 + (k % 2) * 5;
        b.noteOn(k == 0 ? 0 : 240, 3, root, 70).noteOn(0, 3, root + 4, 70);
        b.noteOff(720, 3, root).noteOff(0, 3, root + 4);
    }
    b.endOfTrack();
    b.track().meta(0, 0x03, "Batterie");
    for (int k = 0; k < 16; ++k)
        b.noteOn(k == 0 ? 0 : 200, 10, k % 2 ? 38 : 36, 100).noteOff(40, 10, k % 2 ? 38 : 36);
    b.endOfTrack();
    return b.bytes();
}

// A tune to fit to the instrument: its tracks and channels (the drums left out), then the table
// of transpositions.
void captures_morceau(Form1& f, const QString& folder, ScriptedDialogs& answers, Pictures& p) {
    if (!ouvrir_air(f, folder, answers, "Orchestre.mid", air_orchestre())) {
        p.fail("morceau à plusieurs pistes impossible à écrire");
        return;
    }
    BookView* view = f.Apercu_carton;
    view->ouvrir();
    view->Pistes_canaux->trigger();
    QTreeWidget* parts = view->Fenetre_pistes->Liste_pistes;
    for (int i = 0; i < parts->topLevelItemCount(); ++i)
        if (parts->topLevelItem(i)->data(0, Qt::UserRole).toPoint().y() == 10)
            parts->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    if (parts->topLevelItemCount() != 4) p.fail("le morceau n'a pas ses quatre parties");
    p.take(view->Fenetre_pistes, "pistes_canaux.png");
    if (!view->Fenetre_pistes->appliquer()) p.fail("les pistes choisies n'ont pas été appliquées");
    view->Fenetre_pistes->close();
    view->Transposer->trigger();
    if (view->Fenetre_transposition->Table_transpositions->rowCount() != 49)
        p.fail("la table des transpositions n'a pas ses 49 lignes");
    p.take(view->Fenetre_transposition, "transposer.png");
    view->Fenetre_transposition->close();
    // The drums back (the choice of the parts undone), then the arrangement: the drums out, the
    // octaves folded, the repeated notes separated, the counts of every step beside them.
    if (!view->annuler()) p.fail("le choix des pistes n'a pas été annulé");
    view->Arranger->trigger();
    ArrangementDialog* arrange = view->Fenetre_arrangement;
    for (QCheckBox* b :
         {arrange->Sans_percussion, arrange->Replier_octaves, arrange->Separer_repetees})
        b->setChecked(true);
    p.take(arrange, "arranger.png");
    if (!arrange->appliquer()) p.fail("l'arrangement n'a pas été appliqué");
    arrange->close();
    view->close();
}

// What a newcomer meets: the warning before punching the tune of the checks, a page of its
// template for punching by hand (the exported file itself, drawn), and the MIDI file dialog.
void captures_nouveautes(Form1& f, const QString& folder, ScriptedDialogs& answers, Pictures& p) {
    if (!ouvrir_air(f, folder, answers, "Legato.mid", air_a_verifier())) {
        p.fail("second morceau impossible à écrire");
        return;
    }
    const score::Decompte d = score::decompte(f.bookModel->verifications());
    if (!score::a_signaler_avant_perforation(d))
        p.fail("le morceau à vérifier ne fait pas avertir");
    {
        std::unique_ptr<QMessageBox> box(
            boite_avertissement(&f, QString::fromStdString(score::question_avant_perforation(d))));
        box->show();
        p.take(box.get(), "avertissement.png");
    }

    BookView* view = f.Apercu_carton;
    ExportRequest request;
    request.path = QDir(folder).filePath("gabarit.svg");
    request.kind = ExportKind::Svg;
    request.format = score::PageFormat::A4;
    request.title = f.bookModel->titreAffiche();
    request.gabarit = true;
    const ExportResult r =
        exporter_carton(f.bookModel->geometrie(), request, f.bookModel->nomNote());
    if (!r.ok || r.files.isEmpty()) {
        p.fail("le gabarit à perforer à la main n'a pas été écrit");
    } else {
        QSvgRenderer svg(r.files.front());
        // 4 pixels a millimetre: the file is in tenths of a millimetre.
        QImage page(svg.viewBox().size() * 0.4, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        svg.render(&painter);
        painter.end();
        const QString file = p.path("gabarit.png");
        const bool saved = page.save(file, "PNG", 0);
        std::fprintf(stderr, "%s %s\n", saved ? "grivo: capture" : "grivo: capture impossible :",
                     file.toLocal8Bit().constData());
        if (!saved) p.fail("image du gabarit impossible à écrire");
    }
    view->close();

    std::unique_ptr<QFileDialog> open(dialogue_fichier(
        &f, folder + "/", "Fichiers Midi (*.mid *.midi *.kar)|*.mid;*.midi;*.kar|Tous (*.*)|*.*|",
        false, true));
    open->show();
    attente_ms(500); // the folder read
    p.take(open.get(), "dialogue_midi.png");
}

// The book as an editor (the tune in hand): notes selected, a note being dragged to a later
// step, and the "Édition" menu with the step the undo would take back.
void captures_edition(Form1& f, Pictures& p) {
    BookView* view = f.Apercu_carton;
    BookEditor* editor = view->Editeur;
    view->resize(900, 640);
    view->ouvrir();
    const std::vector<score::BookNote>& notes = editor->notes();
    if (notes.size() < 6) {
        p.fail("le carton n'a pas assez de notes à modifier");
        return;
    }
    BookCanvas* canvas = view->Carton;
    view->resize(1200, 700);
    canvas->ajusterLargeur();
    editor->selectionner({2, 3, 4});
    const score::ReglesEdition& r = editor->regles();
    const score::BookNote first = notes[2];
    const QPoint at = canvas->pointDe(score::piste_de(first, r), score::premier_pas(first));
    canvas->verticalScrollBar()->setValue(canvas->verticalScrollBar()->value() + at.y() -
                                          BookCanvas::kHeader - 60);
    p.take(view, "apercu_selection.png");

    // A drag of the note under way: pressed on it, moved 12 steps later, not yet released.
    editor->selectionner({2});
    const int piste = score::piste_de(first, r);
    const long pas = (score::premier_pas(first) + score::dernier_pas(first)) / 2;
    QWidget* viewport = canvas->viewport();
    const auto mouse = [viewport](QEvent::Type type, QPoint to, Qt::MouseButton button,
                                  Qt::MouseButtons buttons) {
        QMouseEvent e(type, to, viewport->mapToGlobal(to), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &e);
    };
    mouse(QEvent::MouseButtonPress, canvas->pointDe(piste, pas), Qt::LeftButton, Qt::LeftButton);
    for (long k = 1; k <= 12; ++k)
        mouse(QEvent::MouseMove, canvas->pointDe(piste, pas + k), Qt::NoButton, Qt::LeftButton);
    p.take(view, "apercu_glisse.png");
    mouse(QEvent::MouseButtonRelease, canvas->pointDe(piste, pas + 12), Qt::LeftButton,
          Qt::NoButton);
    if (view->Annuler->text() != "Annuler : Déplacer 1 note")
        p.fail("le glissé n'a pas déplacé la note");

    QMenu* edition = nullptr;
    for (QAction* a : view->menuBar()->actions())
        if (a->text() == "Édition") edition = a->menu();
    if (!edition) {
        p.fail("l'aperçu n'a pas de menu Édition");
        return;
    }
    edition->popup(view->mapToGlobal(QPoint(40, 20)));
    attente_ms(200);
    p.take(edition, "apercu_edition.png");
    edition->hide();
    view->annuler();
    view->close();
}

// "Lire un carton numérisé" on a scan of the start of the book in hand: its first 200 mm
// printed by the book's own drawing at 150 dpi, turned by 2° on the glass, with a blot between
// two tracks; read, previewed, its doubtful hole chosen in the list.
void captures_lecture(Form1& f, const QString& folder, ScriptedDialogs& answers, Pictures& p) {
    score::BookGeometry g = f.bookModel->geometrie();
    g.bridges.clear(); // a cardboard shows card where the run leaves a bridge
    constexpr double kDpi = 150, kLongueur = 200;
    const double k = kDpi / 25.4;
    score::PagePlan plan = score::book_pages(g.width_mm, kLongueur, score::PageFormat::Long);
    score::BookPage page = plan.pages.at(0);
    QImage sheet(static_cast<int>(plan.sheet_w * k), static_cast<int>(plan.sheet_h * k),
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(k, k);
        paint_sheet(painter, g, plan, page, {}, BookLayers::Full, "livre", f.bookModel->nomNote());
        // A blot between the second and the third track, 60 mm from the start.
        if (g.tracks.size() > 2) {
            const double x = plan.margin + (g.tracks[1].x_mm + g.tracks[2].x_mm) / 2;
            const double y = plan.margin + plan.header + 60;
            painter.fillRect(QRectF(x - g.punch_mm / 2, y - g.punch_mm / 2, g.punch_mm, g.punch_mm),
                             QColor(30, 30, 30));
        }
    }
    QTransform turn;
    turn.rotate(2);
    QImage scan(sheet.size(), QImage::Format_RGB32);
    scan.fill(Qt::white);
    {
        QPainter painter(&scan);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(scan.width() / 2.0, scan.height() / 2.0);
        painter.setTransform(turn, true);
        painter.drawImage(QPointF(-sheet.width() / 2.0, -sheet.height() / 2.0), sheet);
    }
    const QString image = QDir(folder).filePath("scan-pli1.png");
    if (!scan.convertToFormat(QImage::Format_Grayscale8).save(image, "PNG")) {
        p.fail("image du carton à lire impossible à écrire");
        return;
    }
    f.Apercu_carton->ouvrir();
    f.Apercu_carton->Lire_carton->trigger();
    ReadingDialog* dialog = f.Lecture_carton;
    answers.openAnswers.push_back({image});
    dialog->Ajouter_images->click();
    dialog->Lire->click();
    for (int waited = 0; dialog->enCours() && waited < 600; ++waited)
        attente_ms(100);
    if (dialog->enCours() || !dialog->lecture() || !dialog->lecture()->book.ok()) {
        p.fail("la lecture du carton numérisé n'a pas abouti");
        return;
    }
    if (dialog->Liste_douteux->count() > 0) dialog->Liste_douteux->setCurrentRow(0);
    dialog->resize(1000, 760);
    p.take(dialog, "lecture_carton.png");
    dialog->close();
    f.Apercu_carton->close();
}

bool copie_exemples(const QString& shippedDir, const QString& folder) {
    if (QDir(shippedDir).canonicalPath() == QDir(folder).canonicalPath()) return true;
    for (const char* name : {"Demo.set", "Demo.mid"}) {
        const QString to = QDir(folder).filePath(name);
        QFile::remove(to);
        if (!QFile::copy(QDir(shippedDir).filePath(name), to)) return false;
    }
    return true;
}

} // namespace

int captures_ecran(const std::string& programFolder, const QString& shippedDir,
                   const QString& folder) {
    Pictures p(folder);
    const QString program = QString::fromStdString(programFolder);
    if (!p.ready() || !QDir().mkpath(program) || !copie_exemples(shippedDir, program)) {
        p.fail("dossier des captures ou exemples impossibles à préparer");
        return 1;
    }
    sim::MachineSettings machine;
    machine.vitesse = 0;
    machine.faults.c_poincon = kCoupEnDefaut;
    Platform platform;
    platform.line = std::make_unique<InProcessLine>(machine, kPort);
    // An empty ports folder of its own: no device of this computer comes or goes meanwhile.
    platform.portsFolder = QDir(program).filePath("ports");
    QDir().mkpath(*platform.portsFolder);
    Form1 f(programFolder, std::move(platform));
    ScriptedDialogs answers; // nothing waits for a person
    f.setDialogs(&answers);
    f.show();

    captures_pages(f, program, p);
    captures_carton(f, program, answers, p);
    captures_second_air(f, program, answers, p);
    captures_morceau(f, program, answers, p);
    captures_nouveautes(f, program, answers, p);
    captures_edition(f, p);
    captures_lecture(f, program, answers, p);
    f.setDialogs(nullptr);
    return p.ok() ? 0 : 1;
}

} // namespace grivo
