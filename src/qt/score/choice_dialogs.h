#pragma once
// The two windows of the book view that fit a tune to the instrument, both applying their choice
// as a setting of the conversion (TuneChoices) so that the plan, the view, its checks and its
// sound follow at once:
//
// - "Transposer": for each transposition from -24 to +24 semitones, the notes outside the scale
//   and the notes merged of the parts chosen, best first (the table of grivo-cli gamme); the
//   transposition of the plan shown selected; one applied by "Appliquer" or a double-click.
// - "Pistes et canaux": the tracks and channels of the MIDI file that hold notes (track,
//   channel, name, instrument, General MIDI program, note count, range), each with a box, channel
//   10 marked as percussion; the parts ticked applied by "Appliquer".
//
// The table is computed in one go when the window is filled (a fraction of a millisecond on the
// largest book: it adds counts per note number, it converts nothing).

#include "config/note_names.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace grivo {

class TuneChoices;

class TranspositionDialog : public QDialog {
    Q_OBJECT
public:
    TranspositionDialog(TuneChoices& choices, QWidget* parent);

    QTableWidget* Table_transpositions = nullptr;
    QLabel* Etat_transposition = nullptr;
    QPushButton* Appliquer_transposition = nullptr;

    void remplir(); // the table for the plan shown now
    // Applies the transposition of the selected row; false, with why shown, when it cannot.
    bool appliquer();

private:
    TuneChoices& choices_;
};

class PartsDialog : public QDialog {
    Q_OBJECT
public:
    PartsDialog(TuneChoices& choices, const config::NoteNames& nom_note, QWidget* parent);

    QTreeWidget* Liste_pistes = nullptr;
    QLabel* Etat_pistes = nullptr;
    QPushButton* Appliquer_pistes = nullptr;
    QPushButton* Toutes_pistes = nullptr;

    void remplir(); // the parts of the file in hand, those of the plan shown ticked
    bool appliquer();

private:
    TuneChoices& choices_;
    const config::NoteNames& nom_note_;
};

} // namespace grivo
