#pragma once
// What a punched book must hold, worked out from the punch list alone (not with the run's own
// code): every note of the list has a hole on every track of its pitch at each step of the
// list from its start to its end; the tune that the run tests punch.

#include "score/punch_list.h"

#include <QStringList>
#include <string>
#include <vector>

namespace grivo::test {

// A track of the scale: its MIDI note number and its X position.
struct TrackPlace {
    int note;
    int position;
};

// The holes ("X Y", sorted) a machine records for the book of `list` punched between steps
// `from` and `to` by a run whose Y counter starts at `compteur_y` (P / 2, halves to even);
// Y in motor steps of `nbpasy` a punch step, 0 where the machine's Y stood at the start.
QStringList expected_book(const score::PunchList& list, const std::vector<TrackPlace>& scale,
                          long from, long to, long compteur_y, int nbpasy);

// The tracks 1..n of the design-default scale.
std::vector<TrackPlace> default_scale(int n = 29);

// A note of a tune: from `start_ms` for `length_ms` (one tick a millisecond).
struct TuneNote {
    int start_ms;
    int length_ms;
    int note;
};
// A format-0 file of these notes (division 500, the default tempo: one tick a millisecond).
std::string tune_file(std::vector<TuneNote> notes);

// About fifty notes of the default scale: single holes, chords, slots long enough for
// intermediate stops, notes long enough for bridges (PontY not 0), two overlapping notes of the
// same pitch, a note mapped to no track.
std::vector<TuneNote> tune50();
// A few notes, for the sequences that stop on faults.
std::vector<TuneNote> short_tune();

// The holes ("X Y") of a second machine, whose Y 0 stood at `y0` on the first one.
QStringList shifted(const QStringList& holes, long y0);

// The sorted copy of a list of holes, and that list without repeats.
QStringList sorted(QStringList holes);
QStringList unique_sorted(QStringList holes);

} // namespace grivo::test
