/*
 * Reads the listing of a MIDI file in one pass into notes, tempo changes and a summary of each
 * track and channel that holds notes. Notes are summed up as they come, while names and program
 * changes are gathered aside and attached after the loop, because they may follow the notes they
 * describe. The other functions filter notes by a choice of parts and turn lists of parts into
 * text and back. The strict reader of "track:channel" items relies on the looser pattern reader,
 * so both accept the same numbers.
 */
#include "score/tracks_and_channels.h"

#include "app/numbers.h"
#include "score/listing_lines.h"

#include <algorithm>
#include <map>

namespace grivo::score {

namespace {

constexpr std::size_t kTextAt = 20; // text of a text record, after its time, tick and a blank

int channel_of(std::string_view field) {
    return static_cast<int>(val(field));
}

} // namespace

ListingContents contenu_du_listing(std::istream& listing, const std::vector<ListingTrack>& pistes) {
    ListingContents c;
    std::map<TrackChannel, PartSummary> parts;
    std::vector<std::string> names(pistes.size()), instruments(pistes.size());
    // Flags apart from the texts, so that an empty first name still counts as the first and a
    // later one does not replace it.
    std::vector<bool> named(pistes.size(), false), told(pistes.size(), false);
    std::map<TrackChannel, int> programs; // the first program change of a track and channel
    std::map<int, int> file_programs;     // of a channel, in the whole file

    TrackCursor cursor(pistes);
    ListingLines lines(listing);
    std::string_view line;
    // The pointer stays good while parts grows, since a std::map never moves its elements.
    PartSummary* last = nullptr; // the part of the note before: notes of one part come together
    bool text_seen = false;
    while (lines.next(line)) {
        if (listing_code_is(line, "HEAD")) c.head_seen = true;
        if (listing_code_is(line, "TEMP")) {
            c.tempos.push_back(
                {val(listing_field(line, 5, 7)), val(listing_field(line, kTextAt, 7))});
            continue;
        }
        if (listing_code_is(line, "TEXT") && !text_seen) {
            text_seen = true;
            // Compares the beginning only, as the instrument's name follows it; a text shorter
            // than the prefix is simply unequal.
            c.livre = listing_field(line, kTextAt, std::string_view::npos)
                          .substr(0, kTexteDuLivre.size()) == kTexteDuLivre;
            continue;
        }
        const bool note = listing_code_is(line, "NOTE");
        const bool program = listing_code_is(line, "PRGC");
        const bool name = listing_code_is(line, "TNAM");
        const bool instrument = listing_code_is(line, "INST");
        if (!note && !program && !name && !instrument) continue;
        const std::size_t k = cursor.at(lines.offset());
        // Notes outside the known tracks are kept under track -1, one part for each channel they
        // use.
        const int track = k == TrackCursor::npos ? -1 : pistes[k].number;
        if (name || instrument) {
            if (k == TrackCursor::npos) continue;
            const std::string text(listing_field(line, kTextAt, std::string_view::npos));
            if (name && !named[k]) names[k] = text, named[k] = true;
            if (instrument && !told[k]) instruments[k] = text, told[k] = true;
            continue;
        }
        const int channel = channel_of(note_channel_field(line));
        if (program) {
            const int number = static_cast<int>(val(listing_field(line, 26, 5)));
            // emplace leaves an existing key alone, so the first program change wins in both maps.
            programs.emplace(TrackChannel{track, channel}, number);
            file_programs.emplace(channel, number);
            continue;
        }
        ListedNote n;
        n.start_ms = val(note_start_field(line));
        n.duration_ms = val(note_duration_field(line));
        n.note = static_cast<int>(val(note_number_field(line)));
        n.velocity = static_cast<int>(val(note_velocity_field(line)));
        n.part = {track, channel};
        const std::string_view text = note_number_field(line);
        // A field shorter than five characters leaves the blanks texte starts with.
        std::copy(text.begin(), text.end(), n.texte.begin());
        c.notes.push_back(n);

        // The map is searched only when the part changes; its [] creates the summary at the part's
        // first note.
        if (last == nullptr || last->part != n.part) last = &parts[n.part];
        PartSummary& p = *last;
        // A count of 0 marks a summary just created. Both bounds start from this note: left at 0,
        // lowest could never rise to the real minimum.
        if (p.notes == 0) {
            p.part = n.part;
            p.percussion = channel == kPercussionChannel;
            p.lowest = p.highest = n.note;
        }
        ++p.notes;
        p.lowest = std::min(p.lowest, n.note);
        p.highest = std::max(p.highest, n.note);
    }
    for (auto& [part, p] : parts) {
        const auto in_track = programs.find(part);
        const auto in_file = file_programs.find(part.channel);
        // The track's own program change comes first, then the channel's first one in the file. If
        // track 1 sets channel 2 to program 19 and track 3 only plays notes on it, part 3:2 gets
        // 19.
        if (in_track != programs.end())
            p.program = in_track->second;
        else if (in_file != file_programs.end())
            p.program = in_file->second;
        // Wherever the track gives its name, before its notes or after them.
        for (std::size_t k = 0; k < pistes.size(); ++k) {
            if (pistes[k].number != part.track) continue;
            p.name = names[k];
            p.instrument = instruments[k];
        }
        c.parts.push_back(p);
    }
    return c;
}

bool partie_choisie(const TrackChannel& part,
                    const std::optional<std::vector<TrackChannel>>& chosen) {
    // No choice takes every part, whereas an empty list takes none.
    return !chosen || std::find(chosen->begin(), chosen->end(), part) != chosen->end();
}

std::vector<ListedNote> notes_choisies(const std::vector<ListedNote>& notes,
                                       const std::optional<std::vector<TrackChannel>>& chosen) {
    if (!chosen) return notes;
    std::vector<ListedNote> out;
    for (const ListedNote& n : notes)
        if (partie_choisie(n.part, chosen)) out.push_back(n);
    return out;
}

std::optional<std::vector<TrackChannel>>
parties_applicables(const std::optional<std::vector<TrackChannel>>& chosen,
                    const std::vector<PartSummary>& parts) {
    if (!chosen) return std::nullopt;
    std::vector<TrackChannel> taken;
    for (const PartSummary& p : parts)
        if (partie_choisie(p.part, chosen)) taken.push_back(p.part);
    // An empty list would make notes_choisies drop every note, so a choice that fits nothing here
    // becomes no choice. With parts 1:1 and 2:2 in the file, choosing 1:1 and 3:4 gives 1:1 alone,
    // and choosing only 3:4 gives nullopt.
    if (taken.empty() || taken.size() == parts.size()) return std::nullopt;
    return taken;
}

std::string texte_des_parties(const std::vector<TrackChannel>& parts) {
    std::string out;
    for (const TrackChannel& p : parts)
        out += (out.empty() ? "" : ",") + std::to_string(p.track) + ":" + std::to_string(p.channel);
    return out;
}

bool parties_du_texte(std::string_view text, std::vector<TrackChannel>& out) {
    out.clear();
    std::vector<PartPattern> patterns;
    if (!motifs_de_parties(text, patterns)) return false;
    for (const PartPattern& p : patterns) {
        // "3" and ":10" are valid patterns but name no single part. On false, out may already hold
        // the items before the bad one.
        if (!p.track || !p.channel) return false;
        out.push_back({*p.track, *p.channel});
    }
    return true;
}

namespace {

// A whole number of at most three digits, nothing else.
bool small_number(std::string_view text, int& out) {
    long long v = 0;
    // Three digits at most, so the cast to int cannot overflow.
    if (!digits_only(text, v, 3)) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

bool motifs_de_parties(std::string_view list, std::vector<PartPattern>& out) {
    out.clear();
    // One item per turn. An empty list or a trailing comma, as in "1,", yields an empty item,
    // which has neither track nor channel and is refused.
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        PartPattern p;
        p.text = std::string(item);
        const std::size_t colon = item.find(':');
        const std::string_view track = item.substr(0, colon);
        int n = 0;
        if (!track.empty()) {
            if (!small_number(track, n)) return false;
            p.track = n;
        }
        if (colon != std::string_view::npos) {
            // The range is tested only once small_number has set n; before that it could still
            // hold the track.
            if (!small_number(item.substr(colon + 1), n) || n < 1 || n > 16) return false;
            p.channel = n;
        }
        if (!p.track && !p.channel) return false;
        out.push_back(p);
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

bool motif_couvre(const PartPattern& pattern, const TrackChannel& part) {
    // A side left out matches anything: "3" covers 3:1 and 3:10, ":10" covers 1:10 and 3:10.
    return (!pattern.track || *pattern.track == part.track) &&
           (!pattern.channel || *pattern.channel == part.channel);
}

} // namespace grivo::score
