// What the book view tells a newcomer: a legend of its colours, every check tab in view at its
// default size, the sound's line gone with its tune, what the number beside the progress bar
// counts, and the names of a file's parts in Windows-1252 read as such (in "Pistes et canaux" and
// "Arranger...").

#include "import_session.h"
#include "score/arrangement_dialog.h"
#include "score/book_legend.h"
#include "score/book_view.h"
#include "score/choice_dialogs.h"
#include "score/perforation_panel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

// The legend starts hidden and is opened through its action, so the link from action to window is
// tested too. Its meanings are then read from the labels the window really holds.
TEST(BookViewHelp, ALegendOfItsColours) {
    ImportSession s;
    BookView* v = s.f.Apercu_carton;
    EXPECT_EQ(v->Legende->text(), "Légende");
    EXPECT_TRUE(v->Fenetre_legende->isHidden());
    v->Legende->trigger();
    EXPECT_TRUE(v->Fenetre_legende->isVisible());
    EXPECT_GE(v->Fenetre_legende->entries(), 12);
    // Labels without text are left out. The lookup below compares whole strings, so a reworded
    // meaning fails even if it still contains the old words.
    QStringList meanings;
    for (QLabel* l : v->Fenetre_legende->findChildren<QLabel*>())
        if (!l->text().isEmpty()) meanings << l->text();
    for (const char* told : {"Trou ou fente à perforer", "Pont trop fin entre deux notes",
                             "Deux notes fusionnées : aucun carton entre elles", "Pli du carton",
                             "Bornes de la perforation", "Trou déjà perforé"})
        EXPECT_TRUE(meanings.contains(QString::fromUtf8(told))) << told;
}

TEST(BookViewHelp, EveryCheckTabInViewAtTheDefaultSize) {
    ImportSession s;
    // The answer must be queued before the click, because the opening handler asks the dialog for
    // its file during that call.
    s.dialogs.openAnswers.push_back({s.write("air.mid", chord({60, 61}))});
    s.f.scoreImport->Ouvre_midi_Click();
    BookView* v = s.f.Apercu_carton;
    v->ouvrir();
    // Tab rectangles and widget sizes are settled only once the pending show and layout events
    // have run; measured earlier, they could be stale.
    QApplication::processEvents();
    EXPECT_EQ(v->size(), QSize(1040, 720));
    QTabBar* bar = v->Verifications->tabBar();
    ASSERT_EQ(bar->count(), 5);
    // A tab scrolled away or cut off has a rectangle that reaches outside the bar's own.
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
    // Without this check a bar wider than its widget would contain all its tabs and still be cut
    // off on screen.
    EXPECT_LE(bar->width(), v->Verifications->width());
    EXPECT_TRUE(v->Verifications->isVisible());
    EXPECT_GT(v->Verifications->currentWidget()->height(), 40) << "a list to read";
}

TEST(BookViewHelp, TheSoundsLineGoesWithItsTune) {
    ImportSession s;
    s.dialogs.openAnswers.push_back({s.write("air.mid", chord({60, 62}))});
    s.f.scoreImport->Ouvre_midi_Click();
    BookView* v = s.f.Apercu_carton;
    ASSERT_TRUE(v->exporterSon(false, s.dir.filePath("air-carton.mid")));
    // The line must hold text first, or the final comparison with an empty string would prove
    // nothing.
    ASSERT_FALSE(v->Etat_son->text().isEmpty());
    s.dialogs.openAnswers.push_back({s.write("valse.mid", chord({64}))});
    s.f.scoreImport->Ouvre_midi_Click();
    EXPECT_EQ(v->Etat_son->text(), "");
}

TEST(BookViewHelp, TheEntryCountSaysWhatItCounts) {
    ImportSession s;
    EXPECT_EQ(s.f.Frame3->Label9_legende->text(), "entrées");
    EXPECT_TRUE(s.f.Frame3->Label9->toolTip().startsWith("Nombre d'entrées du plan"));
}

TEST(BookViewHelp, PartNamesInWindows1252ShowAsSuch) {
    ImportSession s;
    s.dialogs.openAnswers.push_back({QStringLiteral(GRIVO_TEST_DATA "/score/noms_cp1252.mid")});
    s.f.scoreImport->Ouvre_midi_Click();
    PartsDialog* parts = s.f.Apercu_carton->Fenetre_pistes;
    parts->remplir();
    QTreeWidget* list = parts->Liste_pistes;
    // Both rows are read below, and topLevelItem gives null for a row that does not exist, so the
    // test stops here on any other count.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QStringList names, instruments;
    // Columns are found by their heading, so their order may change. A missing heading leaves its
    // list empty and the comparison fails.
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString head = list->headerItem()->text(c);
        if (head == "Nom")
            names << list->topLevelItem(0)->text(c) << list->topLevelItem(1)->text(c);
        if (head == "Instrument") instruments << list->topLevelItem(0)->text(c);
    }
    EXPECT_EQ(names, QStringList({"Mélodie", "Bässe"}));
    // The euro sign is byte 80 (hex) in Windows-1252 but a control character in Latin-1, so this
    // name tells the two encodings apart, which the accented letters alone cannot.
    EXPECT_EQ(instruments, QStringList({"Flûte €"}));
    // The same in the rows of the parts' own transpositions of "Arranger...".
    ArrangementDialog* arrange = s.f.Apercu_carton->Fenetre_arrangement;
    arrange->remplir();
    QTableWidget* table = arrange->Transpositions_parties;
    // item() gives null outside the table, so the row count is settled before the cells are read.
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "Piste 1, canal 1 — Mélodie");
    EXPECT_EQ(table->item(1, 0)->text(), "Piste 2, canal 2 — Bässe");
}
