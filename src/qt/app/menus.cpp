/*
 * Fills the menu bar in one pass, where the order of the calls is the order on screen. Three
 * helpers create the menus, entries and separators and give each an objectName separate from its
 * caption, so a caption can change without breaking a lookup by name. No handler is connected
 * here, and entries created disabled stay so until other code enables them.
 */
#include "app/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace grivo {

namespace {
// An empty key sequence, passed as {}, leaves the entry without a shortcut. While an entry is
// disabled its shortcut does nothing either. A "&" in the caption would mark a mnemonic instead of
// being shown.
QAction* entry(QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys,
               bool enabled) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromUtf8(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    a->setEnabled(enabled);
    return a;
}

// Qt makes a separator an action too, so it can be named, found and hidden like an entry.
QAction* separator(QMenu* menu, const char* name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(QString::fromUtf8(name));
    return a;
}

QMenu* menu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromUtf8(name));
    return m;
}
} // namespace

Menus::Menus(QMenuBar* bar) : QObject(bar) {
    Fichier = menu(bar, "Fichier", "Fichier");
    Ouvre_midi =
        entry(Fichier, "Ouvre_midi", "Ouvrir Fichier Midi...", QKeySequence("Ctrl+O"), false);
    Sauve_param = entry(Fichier, "Sauve_param", "Sauver Paramètres", QKeySequence("Ctrl+S"), false);
    separe1 = separator(Fichier, "separe1");
    Sauve_contexte =
        entry(Fichier, "Sauve_contexte", "Sauver Contexte", QKeySequence("Ctrl+C"), false);
    Restitue_contexte =
        entry(Fichier, "Restitue_contexte", "Restituer Contexte", QKeySequence("Ctrl+R"), true);
    separe2 = separator(Fichier, "separe2");
    perfo_retard = entry(Fichier, "perfo_retard", "Perforation différée...", {}, false);
    separe4 = separator(Fichier, "separe4");
    quitter = entry(Fichier, "quitter", "Quitter", {}, true);

    fenetre = menu(bar, "fenetre", "Fenêtre");
    // F1 to F3 keep Qt's default window context: they act only while the main window is the active
    // one, unlike F4 to F6 below.
    fenetre_perforation =
        entry(fenetre, "fenetre_perforation", "Perforation", QKeySequence("F1"), true);
    separe3 = separator(fenetre, "separe3");
    fenetre_moteurs =
        entry(fenetre, "fenetre_moteurs", "Moteurs et poinçon", QKeySequence("F2"), true);
    fenetre_notes =
        entry(fenetre, "fenetre_notes", "Définition des notes", QKeySequence("F3"), true);
    // Windows beside the pages.
    separe5 = separator(fenetre, "separe5");
    apercu_carton = entry(fenetre, "apercu_carton", "Aperçu du carton", QKeySequence("F4"), true);
    suivi_perforation =
        entry(fenetre, "suivi_perforation", "Suivi de la perforation", QKeySequence("F5"), true);
    journal_messages =
        entry(fenetre, "journal_messages", "Journal des messages", QKeySequence("F6"), true);
    // These windows open from each other as from the main window.
    for (QAction* a : {apercu_carton, suivi_perforation, journal_messages})
        a->setShortcutContext(Qt::ApplicationShortcut);

    // The name and the caption differ here: the operator reads "Outils", while a lookup by name
    // needs "Programmation".
    Programmation = menu(bar, "Programmation", "Outils");
    // The helper menu() adds to the bar only, so this submenu is created from its parent menu and
    // named by hand.
    Atmega328 = Programmation->addMenu("Programmation Atmega");
    Atmega328->setObjectName("Atmega328");
    Prog_uno_rev3 = entry(Atmega328, "Prog_uno_rev3", "Uno - Uno rev3", {}, true);
    Prog_duemilanove = entry(Atmega328, "Prog_duemilanove", "Duemilanove", {}, true);
    Prog_nano = entry(Atmega328, "Prog_nano", "Nano", {}, true);
    Reglage_mode_rapide =
        entry(Programmation, "Reglage_mode_rapide", "Réglage du mode rapide", {}, true);

    // These two sit on the bar itself and open no menu: a click triggers them at once.
    affiche_doc = bar->addAction("Aide");
    affiche_doc->setObjectName("affiche_doc");
    apropos = bar->addAction("A propos");
    apropos->setObjectName("apropos");
}

} // namespace grivo
