// A book file punched like any MIDI file, on the machine model in process: the tune arranged,
// saved from the book view as a book file, opened again and punched until a fault; its context
// keeps no choice (the file's notes are the book), and restored in a new window it is converted
// once, to the same plan, and the two runs together punch that book exactly.

#include "book_plan.h"
#include "window_with_machine.h"

#include "run/context_file.h"
#include "score/book_view.h"
#include "score/tune_choices.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {
constexpr long kDebutY = 2;
constexpr int kNbpasY = 10;
} // namespace

TEST(BookFileRun, ThePunchedBookFilesContextHasNoChoiceAndRestoresToTheSameBook) {
    auto first = std::make_unique<WindowWithMachine>(instant_machine([] {
        sim::FaultScript f;
        f.c_poincon = 40; // a cycle error inside the book
        return f;
    }()));
    ASSERT_TRUE(first->loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(first->openMidi(tune_file(tune50())));
    Form1& f1 = *first->f;
    const score::PunchList today = f1.scoreImport->valeurs.PunchList;
    ASSERT_EQ(f1.tuneChoices->appliquer(f1.tuneChoices->automatique()), QString());
    const score::PunchList arranged = f1.scoreImport->valeurs.PunchList;
    ASSERT_NE(arranged.entries(), today.entries()) << "the arrangement changed the book";

    const QString book = first->path("Air-livre.mid");
    ASSERT_TRUE(f1.Apercu_carton->enregistrerCarton(book));
    first->dialogs.openAnswers.push_back({book});
    f1.menus->Ouvre_midi->trigger();
    ASSERT_EQ(f1.scoreImport->valeurs.fichier_midi, book.toStdString());
    EXPECT_EQ(f1.scoreImport->valeurs.PunchList.entries(), arranged.entries());
    EXPECT_EQ(f1.scoreImport->valeurs.choix, score::ConversionChoices{});

    RunWatch watch1(f1);
    watch1.onPause = [&](bool, const QString&) { first->quitLater(); };
    first->perforer();
    ASSERT_EQ(watch1.paused, 1);
    const QStringList holes1 = first->holes();
    const long y1 = first->machine().y();
    const QString folder = first->folder();
    const QString sav = first->path("Perfo_en_cours.sav");
    const run::ContextRead saved = run::lecture_contexte(file_bytes(sav).toStdString(), 29);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.context.fichier_midi, book.toStdString());
    // The choices of the book file: none.
    const QString side = QString::fromUtf8(file_bytes(sav + ".grivo"));
    EXPECT_TRUE(side.contains("[conversion]")) << side.toStdString();
    EXPECT_TRUE(side.contains("transposition=0")) << side.toStdString();
    EXPECT_TRUE(side.contains(QRegularExpression("pistes=\\s*\\n"))) << side.toStdString();
    for (const char* arrangement : {"replier", "unissons", "separer", "elargir", "percussion"})
        EXPECT_FALSE(side.contains(arrangement)) << side.toStdString();

    // A new window on the same folder: the book file converted once, with no choice.
    auto second = std::make_unique<WindowWithMachine>(instant_machine(), folder);
    Form1& f = *second->f;
    int conversions = 0;
    QObject::connect(f.scoreImport, &ScoreImport::planPret, [&](bool) { ++conversions; });
    second->dialogs.openAnswers.push_back({sav});
    f.menus->Restitue_contexte->trigger();
    ASSERT_TRUE(f.v.RestitutionEnCours) << f.Frame3->Label_defautP->text().toStdString() << "\n"
                                        << second->dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(f.scoreImport->valeurs.PunchList.entries(), arranged.entries());
    EXPECT_EQ(f.scoreImport->valeurs.choix, score::ConversionChoices{});
    EXPECT_EQ(f.Frame3->Label_defautP->text().indexOf("Contexte sans transposition"), -1)
        << f.Frame3->Label_defautP->text().toStdString();

    RunWatch watch2(f);
    second->perforer();
    EXPECT_EQ(watch2.ended, QStringList({"1 Perforation terminée"}));
    const double step = std::stod(saved.context.position_y);
    const QStringList whole = whole_book(arranged);
    EXPECT_EQ(holes1, whole.mid(0, holes1.size()));
    EXPECT_EQ(holes1.size(), 39) << "strokes 1 to 39; the 40th failed";
    EXPECT_EQ(shifted(second->holes(), y1),
              expected_punches_from(arranged, default_scale(), static_cast<long>(step), 1 << 30,
                                    kDebutY, kNbpasY))
        << "the two runs together make the book";
}
