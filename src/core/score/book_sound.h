#pragma once
// What a book plays: the notes its cardboard sounds as it passes the key frame, from the book's
// geometry (not from the MIDI file), and for comparison the notes of the MIDI file as written.
//
// Each opening of a track sounds the track's note from its first punch step to its last, at the
// book's speed: from (first - h) x duree_pas_ms to (last - h + p) x duree_pas_ms ms, the times
// at which the cardboard cut by those punches begins and ends (a punch at step s cuts steps
// s - h to s - h + p). Merged notes are one opening and sound as one; a note the scale lacks
// has no opening and does not sound. Between two openings of one track, cardboard narrower than
// the key that reads it leaves the note sounding (the key still sees the openings on both
// sides); as wide as the key or wider, it silences the note. Two tracks of one note number sound
// as one note where their sounds overlap.

#include "score/arrangement.h"
#include "score/book_geometry.h"
#include "score/conversion_choices.h"
#include "score/tracks_and_channels.h"

#include <vector>

namespace grivo::score {

// How the instrument reads its cardboard (the instrument's side file holds them).
struct ReglagesLecture {
    double largeur_touche_mm = kLargeurToucheParDefaut; // along the cardboard
};

// One note that sounds, in whole ms of the piece (nearest, halves away from zero).
struct SoundNote {
    int note = 0; // 0..127
    long long start_ms = 0, end_ms = 0;
    int channel = 1; // 1..16
    int velocity = 100;
    bool operator==(const SoundNote&) const = default;
};

// The notes the book sounds, by start then note number; each lasts at least 1 ms.
std::vector<SoundNote> notes_du_carton(const BookGeometry& g, const ReglagesLecture& lecture);

// The notes of the listing that the choices take, moved by their transposition (a note moved
// out of 0..127 is left out), each on its own channel with its velocity, from its start for its
// duration; by start then note number. Two notes of one number on one channel that overlap
// sound as one. Of the arrangement, the choices of pitch apply (the percussion, the parts'
// transpositions, the octaves folded on the tracks of `c`); the cardboard's own (unisons,
// repeated notes, bridges) belong to the book's sound.
std::vector<SoundNote> notes_du_fichier(const std::vector<ListedNote>& notes,
                                        const ConversionChoices& choix,
                                        const ContexteArrangement& c = {});

} // namespace grivo::score
