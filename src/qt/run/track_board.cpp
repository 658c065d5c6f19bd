/*
 * Compares the tracks with a copy of what was last shown and updates only the boxes that differ;
 * callers change pistes, then call affiche().
 */
#include "run/track_board.h"

#include "app/backgrounds.h"
#include "config/scale_panel.h"

#include <QLineEdit>

namespace grivo {

TrackBoard::TrackBoard(ScalePanel& Frame2, QObject* parent) : QObject(parent), frame2_(Frame2) {}

QColor TrackBoard::couleur(score::TrackState etat) {
    switch (etat) {
    case score::TrackState::Libre:
        return {255, 255, 255};
    case score::TrackState::Tenue:
        return {255, 0, 0};
    case score::TrackState::Derniere:
        return {255, 0, 255};
    case score::TrackState::Ndef:
        break;
    }
    // An invalid colour; affiche() restores the default palette for Ndef instead of asking for it.
    return {};
}

void TrackBoard::affiche() {
    for (int j = 1; j <= score::kMaxTracks; ++j) {
        const score::Track& t = pistes[j];
        score::Track& shown = shown_[static_cast<std::size_t>(j)];
        if (t == shown) continue;
        QLineEdit* box = frame2_.Note[static_cast<std::size_t>(j)];
        // Tenue to Derniere with the same fin_note changes the background and leaves the tooltip
        // alone.
        if (t.etat != shown.etat) {
            if (t.etat == score::TrackState::Ndef)
                box->setPalette(QPalette()); // the box's own look again
            else
                setBackground(box, couleur(t.etat));
        }
        if (t.fin_note != shown.fin_note)
            box->setToolTip(
                QString::fromLatin1(t.fin_note.data(), static_cast<qsizetype>(t.fin_note.size())));
        // Comes last, as both comparisons need the old value.
        shown = t;
    }
}

} // namespace grivo
