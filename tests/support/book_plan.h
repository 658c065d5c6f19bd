#pragma once
// What a punched book must hold, worked out from the punch list alone (not with the run's own
// code): every note of the list has a hole on every track of its pitch at each pass of the
// list from its start to its end, in the order the machine punches them; the tune that the
// run tests punch.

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

// The holes ("X Y") a machine records, in the order it punches them, for the book of `list`
// punched between steps `from` and `to` by a run whose Y counter starts at `compteur_y` (P / 2,
// halves to even); Y in motor steps of `nbpasy` a punch step, 0 where the machine's Y stood at
// the start. The passes: one at each stop, one at each step of notes and ends; the first goes
// up the scale, each after a note step goes the other way, one after a stop only if it punched.
// `passes`, when given, receives for each hole the index of the first entry of its pass.
QStringList expected_punches(const score::PunchList& list, const std::vector<TrackPlace>& scale,
                             long from, long to, long compteur_y, int nbpasy,
                             std::vector<std::size_t>* passes = nullptr);
// The same with Y 0 at step `reference`, whatever the bounds (a run resumed on cardboard that
// stands at a step of its own).
QStringList expected_punches_from(const score::PunchList& list,
                                  const std::vector<TrackPlace>& scale, long from, long to,
                                  long reference, int nbpasy,
                                  std::vector<std::size_t>* passes = nullptr);
// Every frame of a run over the whole of `list` on a machine that is ready at once and answers
// every frame "A", half steps and the punch's own cycle: the group opened, the readiness query,
// the origin search (the head then at `origin_x`); at each pass the cardboard advance to its
// step ("MY", motor steps, 0 when it stands there already), then for each hole the head's move
// ("mX" towards plus, "mx" otherwise, 0 included) and the stroke; the group closed.
QStringList expected_run_frames(const score::PunchList& list, const std::vector<TrackPlace>& scale,
                                long compteur_y, int nbpasy, int origin_x);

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

// A book punched in two runs, the second resumed from the context the first left at the step
// whose holes have Y `y` (motor steps): empty when the first run's holes are a beginning of
// `whole`, the second's (in the first machine's places) are `whole` from the first hole of that
// step on, and the holes both made are that step's only (struck again in place); otherwise
// what is wrong.
QString two_runs_make_the_book(const QStringList& whole, const QStringList& holes1,
                               const QStringList& holes2, long y);

// The holes ("X Y") of a second machine, whose Y 0 stood at `y0` on the first one.
QStringList shifted(const QStringList& holes, long y0);

} // namespace grivo::test
