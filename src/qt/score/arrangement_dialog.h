#pragma once
// The window "Arranger" of the book view: every choice of the arrangement (score/arrangement.h)
// with, beside it, the checks' counts of the book once it is made (notes outside the scale,
// merged, inseparable pairs, thin bridges, drums on the melody), the row above it being the
// book before it; the parts' own transpositions; the values the instrument gives (the minimum
// bridge, the key's width, the drum tracks). The counts follow the boxes as they are ticked;
// "Appliquer" applies the choices shown (one step of the undo stack), "Arrangement automatique"
// the automatic arrangement.

#include "score/conversion_choices.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace grivo {

class TuneChoices;

class ArrangementDialog : public QDialog {
    Q_OBJECT
public:
    ArrangementDialog(TuneChoices& choices, QWidget* parent);

    QTableWidget* Table_arrangement = nullptr; // a row for each step, its counts
    QCheckBox* Sans_percussion = nullptr;
    QCheckBox* Replier_octaves = nullptr;
    QCheckBox* Joindre_unissons = nullptr;
    QCheckBox* Separer_repetees = nullptr;
    QCheckBox* Elargir_ponts = nullptr;
    QTableWidget* Transpositions_parties = nullptr; // a row for each part, its semitones
    QLabel* Valeurs_arrangement = nullptr;
    QLabel* Etat_arrangement = nullptr;
    QPushButton* Appliquer_arrangement = nullptr;
    QPushButton* Arrangement_automatique = nullptr;

    void remplir(); // the choices of the plan shown, their counts
    // The choices as the window shows them.
    score::ConversionChoices choix() const;
    // The part's box of semitones; nullptr when the file has no such part.
    QSpinBox* transpositionPartie(const score::TrackChannel& part) const;
    bool appliquer();
    bool automatique();

private:
    void compter();
    void montrerEtat(const QString& why);

    TuneChoices& choices_;
    std::vector<std::pair<score::TrackChannel, QSpinBox*>> parts_;
    bool remplissage_ = false; // the boxes are being set from the plan
};

} // namespace grivo
