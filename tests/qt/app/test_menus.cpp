// The menu bar at start: menus, entries in order with their separators, captions, shortcuts
// and enabled states.

#include "app/dialogs.h"
#include "window/exit_sequence.h"
#include "window_parts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace grivo;

namespace {
// What one entry must look like in a new window. The name is the object name used to find the
// action, and an empty shortcut means that it has none.
struct EntryCase {
    const char* name;
    const char* caption;
    const char* shortcut;
    bool enabled;
};

// The order of this table is not checked; the order in the menus is the subject of the second
// test.
const EntryCase kEntries[] = {
    {"Ouvre_midi", "Ouvrir Fichier Midi...", "Ctrl+O", false},
    {"Sauve_param", "Sauver Paramètres", "Ctrl+S", false},
    {"Sauve_contexte", "Sauver Contexte", "Ctrl+C", false},
    {"Restitue_contexte", "Restituer Contexte", "Ctrl+R", true},
    {"perfo_retard", "Perforation différée...", "", false},
    {"quitter", "Quitter", "", true},
    {"fenetre_perforation", "Perforation", "F1", true},
    {"fenetre_moteurs", "Moteurs et poinçon", "F2", true},
    {"fenetre_notes", "Définition des notes", "F3", true},
    {"apercu_carton", "Aperçu du carton", "F4", true},
    {"suivi_perforation", "Suivi de la perforation", "F5", true},
    {"journal_messages", "Journal des messages", "F6", true},
    {"Prog_uno_rev3", "Uno - Uno rev3", "", true},
    {"Prog_duemilanove", "Duemilanove", "", true},
    {"Prog_nano", "Nano", "", true},
    {"affiche_doc", "Aide", "", true},
    {"apropos", "A propos", "", true},
};

// An action that opens a submenu is listed under the name of its menu, the others under their own.
// The bar thus gives "Fichier" from a menu and "affiche_doc" from a plain action.
QStringList names(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << (a->menu() ? a->menu()->objectName() : a->objectName());
    return out;
}

// The folder is declared before the window built on it, so it is made first and removed last.
struct MenuTest : ::testing::Test {
    QTemporaryDir dir;
    Form1 f{dir.path().toStdString()};
    MenuTest() {
        // Replaces the process terminator, so that an exit sequence run during a test would not
        // end the test program.
        f.exitSequence->terminator = [] {};
    }
};
} // namespace

TEST_F(MenuTest, EntriesHaveTheirCaptionShortcutAndStartState) {
    for (const EntryCase& c : kEntries) {
        SCOPED_TRACE(c.name);
        auto* a = f.findChild<QAction*>(c.name);
        // Fatal, as the pointer is used just below; the entries after a missing one are then not
        // checked.
        ASSERT_NE(a, nullptr);
        // The comparison is exact: a mnemonic sign added to a caption, as in "&Quitter", would
        // fail.
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(c.shortcut));
        EXPECT_EQ(a->isEnabled(), c.enabled);
    }
}

TEST_F(MenuTest, MenusHoldTheirEntriesInOrder) {
    // The last two are plain actions placed directly in the bar, not menus.
    EXPECT_EQ(names(f.menuBar()->actions()),
              QStringList({"Fichier", "fenetre", "Programmation", "affiche_doc", "apropos"}));
    EXPECT_EQ(f.menus->Fichier->title(), "Fichier");
    EXPECT_EQ(f.menus->fenetre->title(), "Fenêtre");
    // Object name and title differ here: the menu named Programmation shows "Outils", and its
    // submenu Atmega328 carries the word "Programmation".
    EXPECT_EQ(f.menus->Programmation->title(), "Outils");
    EXPECT_EQ(f.menus->Atmega328->title(), "Programmation Atmega");
    // Separators are actions too and appear in the lists by name. Their numbers do not follow the
    // menus: separe4 is in this one, separe3 and separe5 in the next.
    EXPECT_EQ(names(f.menus->Fichier->actions()),
              QStringList({"Ouvre_midi", "Sauve_param", "separe1", "Sauve_contexte",
                           "Restitue_contexte", "separe2", "perfo_retard", "separe4", "quitter"}));
    EXPECT_EQ(names(f.menus->fenetre->actions()),
              QStringList({"fenetre_perforation", "separe3", "fenetre_moteurs", "fenetre_notes",
                           "separe5", "apercu_carton", "suivi_perforation", "journal_messages"}));
    EXPECT_EQ(names(f.menus->Programmation->actions()),
              QStringList({"Atmega328", "Reglage_mode_rapide"}));
    EXPECT_EQ(f.menus->Reglage_mode_rapide->text(), "Réglage du mode rapide");
    EXPECT_EQ(names(f.menus->Atmega328->actions()),
              QStringList({"Prog_uno_rev3", "Prog_duemilanove", "Prog_nano"}));
    // The lists above prove the names and places of these entries, not that they are drawn as
    // separators.
    for (const char* s : {"separe1", "separe2", "separe3", "separe4", "separe5"})
        EXPECT_TRUE(f.findChild<QAction*>(s)->isSeparator()) << s;
}
