/*
 * Builds lists of sounding notes in whole milliseconds from one of two sources: the openings
 * punched in a book, or the listed notes of a file after their pitch choices. Both paths give each
 * sound at least 1 ms and end in united(), which joins overlaps and sets one order, so the two
 * lists can be compared.
 */
#include "score/book_sound.h"

#include "app/numbers.h"

#include <algorithm>
#include <tuple>

namespace grivo::score {

namespace {

long long whole_ms(double ms) {
    return static_cast<long long>(round_half_away(ms));
}

// Overlapping sounds of one note on one channel made one (one that begins as another ends is a
// note played again), then the notes by start.
std::vector<SoundNote> united(std::vector<SoundNote> notes) {
    // Channel and note lead the key so that sounds that can overlap become neighbours, by start; a
    // look at out.back() is then enough to find an overlap.
    std::sort(notes.begin(), notes.end(), [](const SoundNote& a, const SoundNote& b) {
        return std::tie(a.channel, a.note, a.start_ms, a.end_ms) <
               std::tie(b.channel, b.note, b.start_ms, b.end_ms);
    });
    std::vector<SoundNote> out;
    for (const SoundNote& n : notes) {
        // Sounds at 0-100 and 50-80 become 0-100, the max keeping the longer end; 0-100 and
        // 100-200 stay two. The joined note keeps the velocity of the one that came first.
        if (!out.empty() && out.back().channel == n.channel && out.back().note == n.note &&
            n.start_ms < out.back().end_ms) {
            out.back().end_ms = std::max(out.back().end_ms, n.end_ms);
            continue;
        }
        out.push_back(n);
    }
    std::stable_sort(out.begin(), out.end(), [](const SoundNote& a, const SoundNote& b) {
        return std::tie(a.start_ms, a.note, a.channel) < std::tie(b.start_ms, b.note, b.channel);
    });
    return out;
}

} // namespace

std::vector<SoundNote> notes_du_carton(const BookGeometry& g, const ReglagesLecture& lecture) {
    if (!g.ok() || !(g.duree_pas_ms > 0)) return {};
    const auto time_of = [&g](double step) { return whole_ms(step * g.duree_pas_ms); };
    std::vector<SoundNote> notes;
    // Per track, the opening whose sound is under way (openings come by near edge).
    std::vector<const Opening*> open(g.tracks.size() + 1, nullptr);
    // Holds indexes rather than pointers, since push_back may move the notes. An entry means
    // something only once open[j] is set.
    std::vector<std::size_t> sounding(g.tracks.size() + 1, 0);
    for (const Opening& o : g.openings) {
        if (o.note < 0 || o.count == 0) continue;
        // A negative track turns into a huge index here, which the next test drops.
        const auto j = static_cast<std::size_t>(o.track);
        if (j >= open.size()) continue;
        const long first = g.punches[g.punches_by_track[o.first]].step;
        const long last = g.punches[g.punches_by_track[o.first + o.count - 1]].step;
        const long long end = time_of(static_cast<double>(last) - g.h + g.p);
        // With a 3 mm key, a gap of 2.9 mm prolongs the note under way and one of 3 mm starts a
        // new note.
        if (open[j] != nullptr && o.y0 - open[j]->y1 < lecture.largeur_touche_mm) {
            SoundNote& n = notes[sounding[j]];
            n.end_ms = std::max(n.end_ms, end);
        } else {
            SoundNote n;
            n.note = o.note;
            n.start_ms = time_of(static_cast<double>(first) - g.h);
            n.end_ms = end;
            sounding[j] = notes.size();
            notes.push_back(n);
        }
        open[j] = &o;
    }
    for (SoundNote& n : notes)
        n.end_ms = std::max(n.end_ms, n.start_ms + 1);
    return united(std::move(notes));
}

std::vector<SoundNote> notes_du_fichier(const std::vector<ListedNote>& notes,
                                        const ConversionChoices& choix,
                                        const ContexteArrangement& c) {
    std::vector<BookNote> moved = notes_du_livre(notes, NoteGeometry{}, choix.chosen);
    arranger(moved, choix, c, Etape::Octaves);
    std::vector<SoundNote> out;
    for (const BookNote& l : moved) {
        if (!l.jouable || l.part.channel < 1 || l.part.channel > 16) continue;
        SoundNote n;
        n.note = l.note;
        n.start_ms = whole_ms(l.start_ms);
        // The end is rounded from the exact sum, so a note that starts exactly there gets the same
        // millisecond. Start 10.1 with duration 0.2 rounds to 10 and 10, and the end is raised to
        // 11.
        n.end_ms = std::max(n.start_ms + 1, whole_ms(l.start_ms + l.duration_ms));
        n.channel = l.part.channel;
        n.velocity = std::clamp(l.velocity, 1, 127);
        out.push_back(n);
    }
    return united(std::move(out));
}

} // namespace grivo::score
