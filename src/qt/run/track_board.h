#pragma once
// The state of every track during a run, kept in one place (the core TrackStates) and shown by
// the boxes Note(j) of the scale: white Libre, red Tenue, magenta Derniere, the box's own
// background for a track no run has reset yet; fin_note as the box's tooltip.

#include "score/track_states.h"

#include <QObject>
#include <array>

namespace grivo {

class ScalePanel;

class TrackBoard : public QObject {
    Q_OBJECT
public:
    explicit TrackBoard(ScalePanel& Frame2, QObject* parent = nullptr);

    score::TrackStates pistes;

    // Shows every track whose state or fin_note changed since it was last shown.
    void affiche();

    // The background of each state (Ndef: none of the three).
    static QColor couleur(score::TrackState etat);

private:
    ScalePanel& frame2_;
    std::array<score::Track, score::kMaxTracks + 1> shown_{}; // element 0 unused
};

} // namespace grivo
