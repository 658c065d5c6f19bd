#pragma once
// Reactions of the option boxes: note naming (Check3), mechanical reading (Check4), the talon
// reminder of the reverse order (Check6), and the automatic punch cycle (Check2), which decides
// whether the punch pulse TempoZ can be edited. Each runs whenever the box's value changes,
// clicked or written by code (a parameter file load).

#include <QObject>

namespace grivo {

class Form1;

class OptionReactions : public QObject {
    Q_OBJECT
public:
    // Connects the reactions and puts TempoZ in the state that Check2 asks for.
    explicit OptionReactions(Form1& f);

    void Check2_Click(); // unticked: TempoZ enabled, normal background; ticked: disabled, grey
    void Check3_Click(); // caption "Do Ré Mi " / "  A B C ", note names rebuilt
    void Check4_Click(); // Text16 follows the box; ticked: NbpasY "1", PontY "0"
    void Check6_Click(); // "Penser à vérifier la valeur du talon"

private:
    Form1& f_;
};

} // namespace grivo
