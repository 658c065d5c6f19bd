#pragma once
// The window "Journal des messages" (menu "Fenêtre"): the journal of the session, a line a
// message with its time, fault messages in red, the newest last; "Enregistrer sous..." writes
// it to a file of the operator's choice.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace grivo {

class Dialogs;
class MessageJournal;

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    JournalWindow(MessageJournal& journal, Dialogs& dialogs, QWidget* parent);

    QPlainTextEdit* Journal_texte = nullptr;
    QPushButton* Journal_enregistrer = nullptr;

    void ouvrir(); // shows the window in front

private:
    void append(const QString& line, bool fault);
    void enregistrerSous();

    MessageJournal& journal_;
    Dialogs& dialogs_;
};

} // namespace grivo
