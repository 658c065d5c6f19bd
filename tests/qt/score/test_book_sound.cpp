// The book view's sound and the choices that fit a tune to the instrument: "Transposer..." and
// "Pistes et canaux..." give the plan grivo-cli gives with the same options (and every part with
// no transposition today's plan, byte for byte); a choice is remembered for its MIDI file; the
// sound exported from the view is the file grivo-cli audio writes; "Écouter" on a machine without
// an audio output says so and leaves the window free, even when the sound server never answers.
//
// The sound runs on the audio output's own clock, not on the window's virtual one: waits for it
// are real-time ones, each bounded.

#include "../../core/support/part_tunes.h"
#include "app/numbers.h"
#include "cli_run.h"
#include "clock_wait.h"
#include "config/parameter_file.h"
#include "import_session.h"
#include "player.h"
#include "score/book_canvas.h"
#include "score/book_editor.h"
#include "score/book_listening.h"
#include "score/book_model.h"
#include "score/book_totals.h"
#include "score/book_view.h"
#include "score/choice_dialogs.h"
#include "score/perforation_panel.h"
#include "score/run_follow.h"
#include "score/tune_choices.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kSoundLimitMs = 20000;

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The machine's audio as a test wants it: no PulseAudio server at `pulse` (or one that never
// answers, when the test listens there), and ALSA configured by `alsa_conf` alone (empty: no
// device at all; "pcm.!default { type null }": a device that takes every sample at once).
struct AudioSetting {
    QString pulse;
    AudioSetting(const QTemporaryDir& dir, const QByteArray& alsa_conf) {
        pulse = dir.filePath("pulse-native");
        const QString conf = dir.filePath("alsa.conf");
        QFile f(conf);
        if (f.open(QIODevice::WriteOnly)) f.write(alsa_conf);
        qputenv("PULSE_SERVER", ("unix:" + pulse).toUtf8());
        qputenv("ALSA_CONFIG_PATH", conf.toUtf8());
    }
};

// A window with the tune of four parts (a melody, a bass and drums in one track, a doubling)
// opened, its book view shown.
struct SoundSession : ImportSession {
    QString midi;
    SoundSession() {
        midi = write("Parties.mid", part_tune());
        dialogs.openAnswers.push_back({midi});
        f.scoreImport->Ouvre_midi_Click();
        view()->ouvrir();
        // The keys of the view's menus (Space) reach it once it is the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view()));
    }
    BookView* view() { return f.Apercu_carton; }
    QStringList plan() { return items(f.Frame3->List3); }
    // The plan and the service line, as grivo-cli plan prints its first lines.
    QStringList shown() { return plan() << f.Frame3->Label_defautP->text(); }

    void transpose(int t) {
        view()->Transposer->trigger();
        TranspositionDialog* d = view()->Fenetre_transposition;
        for (int r = 0; r < d->Table_transpositions->rowCount(); ++r)
            if (d->Table_transpositions->item(r, 0)->data(Qt::UserRole).toInt() == t)
                d->Table_transpositions->selectRow(r);
        QTest::mouseClick(d->Appliquer_transposition, Qt::LeftButton);
    }
    QTreeWidgetItem* part(int track, int channel) {
        QTreeWidget* list = view()->Fenetre_pistes->Liste_pistes;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->data(0, Qt::UserRole).toPoint() == QPoint(track, channel))
                return list->topLevelItem(i);
        return nullptr;
    }
    void leaveOut(int track, int channel) {
        view()->Pistes_canaux->trigger();
        if (QTreeWidgetItem* item = part(track, channel)) item->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(view()->Fenetre_pistes->Appliquer_pistes, Qt::LeftButton);
    }
};

// A sound server that takes a connection and never says a word: a listening socket nobody
// accepts from.
class SilentServer {
public:
    explicit SilentServer(const QString& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        if (fd_ < 0 || static_cast<std::size_t>(p.size()) >= sizeof a.sun_path) return;
        std::memcpy(a.sun_path, p.constData(), static_cast<std::size_t>(p.size()));
        listening_ =
            bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 8) == 0;
    }
    ~SilentServer() { close(); }
    bool listening() const { return listening_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool listening_ = false;
};

// grivo-cli plan's lines up to the service message.
QStringList cli_plan(const QStringList& args, std::size_t entries) {
    const CliRun r = run_cli(QStringList{"plan"} + args);
    EXPECT_EQ(r.code, 0) << r.err;
    QStringList lines = QString::fromStdString(r.out).split('\n');
    return lines.mid(0, static_cast<int>(entries) + 1);
}

} // namespace

TEST(BookSound, TheWindowsChoicesGiveThePlanOfTheCommandLine) {
    SoundSession s;
    const QStringList today = s.shown();
    ASSERT_GT(s.plan().size(), 10);
    EXPECT_EQ(today, cli_plan({s.midi}, s.plan().size()));

    // The parts: every track and channel with notes, the drums marked.
    s.view()->Pistes_canaux->trigger();
    ASSERT_EQ(s.view()->Fenetre_pistes->Liste_pistes->topLevelItemCount(), 4);
    ASSERT_NE(s.part(2, 10), nullptr);
    EXPECT_EQ(s.part(2, 10)->text(1), "10 (percussion)");
    EXPECT_EQ(s.part(2, 2)->text(2), "Basse");
    EXPECT_EQ(s.part(2, 2)->text(3), "Contrebasse");
    EXPECT_EQ(s.part(2, 2)->text(4), "33");
    EXPECT_EQ(s.part(2, 2)->text(5), "6");
    EXPECT_EQ(s.part(1, 1)->checkState(0), Qt::Checked);

    // The drums left out, then two semitones down: the plan grivo-cli gives with those options.
    s.leaveOut(2, 10);
    s.transpose(-2);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix.transposition, -2);
    const QStringList chosen = s.shown();
    EXPECT_NE(chosen, today);
    EXPECT_EQ(chosen, cli_plan({s.midi, "--sans-pistes", "2:10", "--transposition", "-2"},
                               s.plan().size()));
    // The checks follow: those grivo-cli lists for the same plan.
    const CliRun checks =
        run_cli({"plan", s.midi, "--sans-pistes", "2:10", "--transposition", "-2"});
    EXPECT_NE(checks.err.find("Vérifications du carton : " +
                              s.f.bookModel->resumeVerifications().toStdString() + "\n"),
              std::string::npos)
        << checks.err;

    // The table is grivo-cli gamme's for the parts chosen, best first.
    s.view()->Transposer->trigger();
    QTableWidget* table = s.view()->Fenetre_transposition->Table_transpositions;
    const CliRun gamme = run_cli({"gamme", s.midi, "--sans-pistes", "2:10"});
    ASSERT_EQ(gamme.code, 0) << gamme.err;
    QStringList rows{"transposition\thors gamme\tfusionnées"};
    for (int r = 0; r < table->rowCount(); ++r)
        rows << QString("%1\t%2\t%3")
                    .arg(table->item(r, 0)->text(), table->item(r, 1)->text(),
                         table->item(r, 2)->text());
    EXPECT_EQ(rows.join('\n') + "\n", QString::fromStdString(gamme.out));
    EXPECT_EQ(table->rowCount(), 49);

    // Every part and no transposition again: today's plan, byte for byte.
    s.transpose(0);
    s.view()->Pistes_canaux->trigger();
    QTest::mouseClick(s.view()->Fenetre_pistes->Toutes_pistes, Qt::LeftButton);
    QTest::mouseClick(s.view()->Fenetre_pistes->Appliquer_pistes, Qt::LeftButton);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, score::ConversionChoices{});
    EXPECT_EQ(s.shown(), today);
    // No part at all is no plan: refused, the plan stays.
    s.view()->Pistes_canaux->trigger();
    for (const auto& [t, c] : {std::pair{1, 1}, {2, 2}, {2, 10}, {3, 1}})
        s.part(t, c)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(s.view()->Fenetre_pistes->Appliquer_pistes, Qt::LeftButton);
    EXPECT_EQ(s.view()->Fenetre_pistes->Etat_pistes->text(), "Choisir au moins une piste");
    EXPECT_EQ(s.shown(), today);
}

TEST(BookSound, AChoiceIsRememberedForItsFileOnlyAndSequencesTakeEachFilesOwn) {
    SoundSession s;
    const QStringList today = s.plan();
    s.leaveOut(1, 1); // the bass alone, three semitones up
    s.leaveOut(2, 10);
    s.leaveOut(3, 1);
    s.transpose(3);
    const QStringList chosen = s.plan();
    const QString other = s.write("Autre.mid", part_tune());

    // Another file is converted as it is; this one again as it was chosen.
    s.dialogs.openAnswers.push_back({other});
    s.f.scoreImport->Ouvre_midi_Click();
    EXPECT_EQ(s.plan(), today);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, score::ConversionChoices{});
    s.dialogs.openAnswers.push_back({s.midi});
    s.f.scoreImport->Ouvre_midi_Click();
    EXPECT_EQ(s.plan(), chosen);
    const score::ConversionChoices expected{3, std::vector<score::TrackChannel>{{2, 2}}};
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, expected);

    // Kept in the preferences, keyed by the file's path; a window made later finds it.
    QSettings prefs(s.dir.filePath("grivo.conf"), QSettings::IniFormat);
    const QString key = "morceaux/" + cle_du_morceau(s.midi.toStdString());
    EXPECT_EQ(prefs.value(key + "/transposition").toInt(), 3);
    EXPECT_EQ(prefs.value(key + "/pistes").toString(), "2:2");
    EXPECT_FALSE(prefs.contains("morceaux/" + cle_du_morceau(other.toStdString()) + "/pistes"));

    // A sequence of the other file then this one: the follow-up counts each book as its own
    // conversion will make it.
    s.dialogs.openAnswers.push_back({other, s.midi});
    s.f.scoreImport->Ouvre_midi_Click();
    EXPECT_EQ(s.plan(), today);
    emit s.f.progress->runStarted(other, 0, 2, 0, 100);
    ASSERT_TRUE(wait_until([&] { return s.f.runFollow->sequenceConnue(); }, 5000));
    const score::BookSettings book = score::book_settings_from(
        [&](std::string_view name) { return s.f.fields->text(std::string(name)); }, 0);
    const auto with = score::totaux_du_livre(s.midi.toStdString(), conversion_settings(*s.f.fields),
                                             book, '.', expected);
    const auto without =
        score::totaux_du_livre(s.midi.toStdString(), conversion_settings(*s.f.fields), book, '.');
    ASSERT_TRUE(with && without);
    ASSERT_NE(with->length_mm, without->length_mm);
    const score::RunProgressFigures figures = s.f.runFollow->figures();
    ASSERT_TRUE(figures.sequence_left_mm);
    EXPECT_NEAR(*figures.sequence_left_mm,
                figures.left_mm + val(s.f.fields->text("Dist_cartons")) + with->length_mm, 1e-6);
    emit s.f.progress->runEnded(true, "Perforation terminée");
    // The next file of the sequence is converted with its own choice.
    s.f.scoreImport->ouvre_suivant(1);
    EXPECT_EQ(s.plan(), chosen);
}

TEST(BookSound, ExportsFromTheViewAreTheFilesOfTheCommandLine) {
    SoundSession s;
    AudioSetting none(s.dir, ""); // the exports need no audio output
    s.leaveOut(2, 10);
    s.transpose(-2);
    // The key width of the instrument, kept in its side file with the parameter file.
    s.view()->Largeur_touche->setText("200"); // the repeated notes of a track sound on
    const QString set = s.dir.filePath("Orgue.set");
    s.dialogs.saveAnswers.push_back(set);
    s.f.parameterFile->Sauve_param_Click();
    EXPECT_NE(bytes_of(set + ".grivo").indexOf("largeur_touche_mm=200"), -1);
    s.view()->Largeur_touche->setText("");
    s.f.parameterFile->loadFile(QFile::encodeName(set).toStdString()); // read back with the .set
    EXPECT_EQ(s.view()->Largeur_touche->text(), "200");
    EXPECT_EQ(s.f.bookModel->largeurToucheMm(), 200);
    s.dialogs.openAnswers.push_back({s.midi}); // the load asks for a file again
    s.f.scoreImport->Ouvre_midi_Click();

    // The dialog opens beside the MIDI file, never on the MIDI file itself.
    s.view()->Exporter_midi->trigger(); // cancelled
    EXPECT_EQ(s.dialogs.initialPaths.last(), s.dir.filePath("Parties-carton.mid"));
    const QString mid = s.dir.filePath("vue.mid"), wav = s.dir.filePath("vue.wav");
    ASSERT_TRUE(s.view()->exporterSon(false, mid));
    bool done = false;
    QObject::connect(s.f.bookListening, &BookListening::exportFini, [&] { done = true; });
    ASSERT_TRUE(s.view()->exporterSon(true, wav));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kSoundLimitMs));
    EXPECT_EQ(s.view()->Etat_son->text(), "Son exporté : " + wav);

    // grivo-cli audio with the same parts, transposition and parameter file: the same bytes (the
    // key width taken from the side file).
    const QString cmid = s.dir.filePath("cli.mid"), cwav = s.dir.filePath("cli.wav");
    const CliRun r = run_cli({"audio", s.midi, "--parametres", set, "--sans-pistes", "2:10",
                              "--transposition", "-2", "--midi", cmid, "--wav", cwav});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(bytes_of(mid).isEmpty());
    EXPECT_EQ(bytes_of(mid), bytes_of(cmid));
    EXPECT_EQ(bytes_of(wav), bytes_of(cwav));
    // And the key width matters: 0 mm gives another book's sound.
    const CliRun zero = run_cli({"audio", s.midi, "--parametres", set, "--sans-pistes", "2:10",
                                 "--transposition", "-2", "--touche", "0", "--midi", cmid});
    ASSERT_EQ(zero.code, 0) << zero.err;
    EXPECT_NE(bytes_of(mid), bytes_of(cmid));

    // The file as written, the preset: chosen in the menu, kept in the preferences.
    s.view()->Son_fichier->trigger();
    for (QAction* a : s.view()->Programmes)
        if (a->data().toInt() == 21) a->trigger(); // accordion
    ASSERT_TRUE(s.view()->exporterSon(false, mid));
    const CliRun file = run_cli({"audio", s.midi, "--source", "fichier", "--sans-pistes", "2:10",
                                 "--transposition", "-2", "--programme", "22", "--midi", cmid});
    ASSERT_EQ(file.code, 0) << file.err;
    EXPECT_EQ(bytes_of(mid), bytes_of(cmid));
    QSettings prefs(s.dir.filePath("grivo.conf"), QSettings::IniFormat);
    EXPECT_EQ(prefs.value("son/source").toString(), "fichier");
    EXPECT_EQ(prefs.value("son/programme").toInt(), 22);
}

TEST(BookSound, ListeningWithoutAnAudioOutputSaysSoAndBlocksNothing) {
    SoundSession s;
    AudioSetting none(s.dir, "");
    BookView* v = s.view();
    QTest::keyClick(v->Carton, Qt::Key_Space);
    // The key is handled at once: the output opens on a thread of its own.
    EXPECT_TRUE(v->Ecouter->isChecked());
    EXPECT_EQ(v->Etat_son->text(), "Ouverture de la sortie audio…");
    const QString why = "Son indisponible : aucune sortie audio (ni serveur PulseAudio ni carte "
                        "son ALSA) ; les exports WAV et MIDI restent possibles";
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->Etat_son->text() == why; }, kSoundLimitMs))
        << v->Etat_son->text().toStdString();
    EXPECT_FALSE(v->Ecouter->isChecked());
    EXPECT_FALSE(v->Carton->curseur());
    // The exports still work.
    QString message;
    EXPECT_TRUE(s.f.bookListening->exporterMidi(s.dir.filePath("carton.mid"), message));
}

TEST(BookSound, ASoundServerThatNeverAnswersLeavesTheWindowFree) {
    SoundSession s;
    AudioSetting stalled(s.dir, "");
    SilentServer server(stalled.pulse);
    ASSERT_TRUE(server.listening());
    BookView* v = s.view();
    QTest::keyClick(v->Carton, Qt::Key_Space);
    EXPECT_TRUE(v->Ecouter->isChecked());
    // While the output waits for the server, the window works: the exports, another choice,
    // and Space again stops.
    QString message;
    EXPECT_TRUE(s.f.bookListening->exporterMidi(s.dir.filePath("carton.mid"), message));
    s.transpose(2);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix.transposition, 2);
    EXPECT_EQ(s.f.bookListening->lecteur().etat(), sound::Player::Etat::Ouverture);
    QTest::keyClick(v->Carton, Qt::Key_Space);
    EXPECT_FALSE(v->Ecouter->isChecked());
    EXPECT_EQ(s.f.bookListening->lecteur().etat(), sound::Player::Etat::Arrete);
    server.close(); // the waiting connection ends
}

TEST(BookSound, TheCursorFollowsTheSoundFromTheHoleClicked) {
    SoundSession s;
    AudioSetting null_device(s.dir, "pcm.!default { type null }\n");
    BookView* v = s.view();
    const score::BookGeometry& g = s.f.bookModel->geometrie();
    ASSERT_TRUE(g.ok());
    const score::Punch& hole = g.punches[g.punches.size() / 2];
    QTest::mouseClick(v->Carton->viewport(), Qt::LeftButton, {},
                      v->Carton->versEcran(QPointF(hole.x_mm, hole.y_mm)));
    ASSERT_TRUE(v->trouChoisi());
    const double from_ms =
        score::temps_du_pas_ms(g, static_cast<double>(g.punches[*v->trouChoisi()].step));
    const double from_mm = from_ms / g.duree_pas_ms * g.pas_mm;
    std::vector<double> seen;
    QObject::connect(s.f.bookListening, &BookListening::position, [&](double ms) {
        seen.push_back(ms);
        // The view has moved its cursor there.
        ASSERT_TRUE(v->Carton->curseur());
        EXPECT_NEAR(*v->Carton->curseur(), ms / g.duree_pas_ms * g.pas_mm, 1e-9);
    });
    QTest::keyClick(v->Carton, Qt::Key_Space);
    // The null device takes samples as fast as they come: the whole rest of the book plays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, kSoundLimitMs))
        << v->Etat_son->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Ecouter->isChecked(); }, kSoundLimitMs));
    ASSERT_TRUE(s.f.bookListening->lecteur().premier_tampon());
    EXPECT_GE(seen.front(), from_ms - 1);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    long long last_end = 0;
    for (const score::SoundNote& n : s.f.bookListening->notes())
        last_end = std::max(last_end, n.end_ms);
    EXPECT_GE(seen.back(), static_cast<double>(last_end));
    // Stopped at the end: no cursor left.
    EXPECT_FALSE(v->Carton->curseur());
    EXPECT_GT(from_mm, 0); // from the hole clicked, not from the start
}

// An edited book sounds as edited, from the first note selected: the last note moved 10 s later
// is heard there and no longer where it was, and Space plays from it.
TEST(BookSound, AnEditedBookPlaysFromTheNoteSelected) {
    SoundSession s;
    AudioSetting null_device(s.dir, "pcm.!default { type null }\n");
    BookView* v = s.view();
    BookEditor* editor = v->Editeur;
    const std::size_t last = editor->notes().size() - 1;
    editor->selectionner({last});
    const int pitch = editor->notes()[last].note;
    const double before_ms = editor->notes()[last].start_ms;
    const long ten_seconds = std::lround(10000 / editor->regles().duree_pas_ms());
    ASSERT_EQ(editor->deplacer(ten_seconds, 0), QString());
    const double moved_ms = editor->notes()[last].start_ms;
    ASSERT_GT(moved_ms, before_ms + 9900);
    const auto heard_at = [&](double ms) {
        for (const score::SoundNote& n : s.f.bookListening->notes())
            if (n.note == pitch && std::abs(static_cast<double>(n.start_ms) - ms) < 20) return true;
        return false;
    };
    EXPECT_TRUE(heard_at(moved_ms));
    EXPECT_FALSE(heard_at(before_ms));
    ASSERT_FALSE(v->trouChoisi()) << "the edit is a new plan: no hole clicked";
    std::vector<double> seen;
    QObject::connect(s.f.bookListening, &BookListening::position,
                     [&](double ms) { seen.push_back(ms); });
    QTest::keyClick(v->Carton, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, kSoundLimitMs))
        << v->Etat_son->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Ecouter->isChecked(); }, kSoundLimitMs));
    const score::BookGeometry& g = s.f.bookModel->geometrie();
    // From the note selected, past every other note of the book.
    EXPECT_GE(seen.front(), score::temps_du_pas_ms(
                                g, static_cast<double>(score::premier_pas(editor->notes()[last]))) -
                                1);
}

// A saved context keeps the choice of its book in NAME.sav.grivo, and its restore punches that
// book whatever the window or the preferences hold now; a context without it restores today's
// conversion and says so.
TEST(BookSound, AContextRestoresTheChoiceOfItsBook) {
    SoundSession s;
    const QStringList today = s.plan();
    // An instrument of the program folder, which the context names.
    const QString set = s.dir.filePath("Orgue.set");
    s.dialogs.saveAnswers.push_back(set);
    s.f.parameterFile->Sauve_param_Click();
    s.f.parameterFile->loadFile(QFile::encodeName(set).toStdString());
    s.dialogs.openAnswers.push_back({s.midi});
    s.f.scoreImport->Ouvre_midi_Click();
    s.leaveOut(2, 10);
    s.transpose(-3);
    const QStringList chosen = s.plan();
    ASSERT_NE(chosen, today);

    const QString sav = s.dir.filePath("Parties.sav");
    {
        // The side file holds other values of the context too: they are kept.
        QFile other(sav + ".grivo");
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[atelier]\ncarton=mardi\n");
    }
    s.dialogs.saveAnswers.push_back(sav);
    s.f.contextFiles->Sauve_contexte_Click();
    const QByteArray side = bytes_of(sav + ".grivo");
    EXPECT_NE(side.indexOf("carton=mardi"), -1) << side.toStdString();
    EXPECT_NE(side.indexOf("fichier=" + QFile::encodeName(set)), -1) << side.toStdString();
    EXPECT_NE(side.indexOf("[conversion]"), -1) << side.toStdString();
    EXPECT_NE(side.indexOf("transposition=-3"), -1) << side.toStdString();
    EXPECT_NE(side.indexOf("pistes=\"1:1,2:2,3:1\""), -1) << side.toStdString();
    // The automatic context has its own.
    const run::Sauvegarde saved = s.f.contextFiles->sauvegarde_contexte();
    ASSERT_TRUE(saved.complete()) << saved.raison;
    const QByteArray automatic = bytes_of(s.dir.filePath("Perfo_en_cours.sav.grivo"));
    EXPECT_NE(automatic.indexOf("transposition=-3"), -1) << automatic.toStdString();
    EXPECT_NE(automatic.indexOf("pistes=\"1:1,2:2,3:1\""), -1) << automatic.toStdString();

    // The window back to today's conversion, remembered so for the file: the restore still
    // punches the book of the context.
    s.transpose(0);
    s.view()->Pistes_canaux->trigger();
    QTest::mouseClick(s.view()->Fenetre_pistes->Toutes_pistes, Qt::LeftButton);
    QTest::mouseClick(s.view()->Fenetre_pistes->Appliquer_pistes, Qt::LeftButton);
    ASSERT_EQ(s.plan(), today);
    ASSERT_TRUE(s.f.contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    EXPECT_EQ(s.plan(), chosen);
    const score::ConversionChoices expected{
        -3, std::vector<score::TrackChannel>{{1, 1}, {2, 2}, {3, 1}}};
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, expected);
    EXPECT_FALSE(s.f.Frame3->Label_defautP->text().contains("Contexte sans"));
    // Until its run, the restored book keeps them.
    EXPECT_EQ(s.f.tuneChoices->appliquer({}),
              "Transposition et pistes inchangeables : le contexte restitué reprend le carton "
              "tel qu'il a été commencé");
    EXPECT_EQ(s.plan(), chosen);

    // Without its side file: today's conversion, and the service line says so.
    ASSERT_TRUE(QFile::remove(sav + ".grivo"));
    ASSERT_TRUE(s.f.contextFiles->restituer(QFile::encodeName(sav).toStdString()));
    EXPECT_EQ(s.plan(), today);
    EXPECT_EQ(s.f.scoreImport->valeurs.choix, score::ConversionChoices{});
    const QString service = s.f.Frame3->Label_defautP->text();
    EXPECT_TRUE(service.endsWith(" - Contexte sans transposition ni pistes enregistrées dans "
                                 "Parties.sav.grivo : converti sans transposition, toutes les "
                                 "pistes"))
        << service.toStdString();
    EXPECT_TRUE(service.startsWith("Contexte restitué : reprise au pas 0"))
        << service.toStdString();
}
