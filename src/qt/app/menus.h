#pragma once
// The menu bar of the main window: its menus and entries in order, with their names, captions,
// shortcuts and start states. The subsystems connect their handlers to these actions.

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace grivo {

class Menus : public QObject {
    Q_OBJECT
public:
    explicit Menus(QMenuBar* bar);

    QMenu* Fichier = nullptr;
    QMenu* fenetre = nullptr;
    QMenu* Programmation = nullptr;
    QMenu* Atmega328 = nullptr;
    QAction* Ouvre_midi = nullptr;
    QAction* Sauve_param = nullptr;
    QAction* separe1 = nullptr;
    QAction* Sauve_contexte = nullptr;
    QAction* Restitue_contexte = nullptr;
    QAction* separe2 = nullptr;
    QAction* perfo_retard = nullptr;
    QAction* separe4 = nullptr;
    QAction* quitter = nullptr;
    QAction* fenetre_perforation = nullptr;
    QAction* separe3 = nullptr;
    QAction* fenetre_moteurs = nullptr;
    QAction* fenetre_notes = nullptr;
    QAction* separe5 = nullptr;
    QAction* apercu_carton = nullptr;     // "Aperçu du carton", F4
    QAction* suivi_perforation = nullptr; // "Suivi de la perforation", F5
    QAction* journal_messages = nullptr;  // "Journal des messages", F6
    QAction* Prog_uno_rev3 = nullptr;
    QAction* Prog_duemilanove = nullptr;
    QAction* Prog_nano = nullptr;
    QAction* Reglage_mode_rapide = nullptr; // "Réglage du mode rapide"

    QAction* affiche_doc = nullptr;
    QAction* apropos = nullptr;
};

} // namespace grivo
