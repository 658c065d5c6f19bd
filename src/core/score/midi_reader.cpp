/*
 * Turns the bytes of a MIDI file into listing records, one event at a time. Each track is read
 * from tick 0: a delta time moves the tick, the tempo map turns the tick into milliseconds, and
 * the event writes its record. In a format 1 file track 0 fills the tempo map that the later
 * tracks walk again, so tracks must be read in file order. A note is held until its note-off and
 * only then written. The first fault ends the reading, and its code goes into the status returned.
 */
#include "score/midi_reader.h"

#include "app/numbers.h"
#include "score/block_input.h"
#include "score/listing_writer.h"
#include "score/read_status_text.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace grivo::score {

namespace {

// A time in ms as written: the nearest whole number, halves to even, kept to the range the
// fields can take.
long long whole_ms(double ms) {
    const double r = round_half_even(ms);
    // Written as a negated test so that NaN gives 0, as a negative time does.
    if (!(r >= 0.0)) return 0;
    if (r > 9e18) return 9'000'000'000'000'000'000LL;
    return static_cast<long long>(r);
}

struct TempoEntry {
    long long tick = 0;
    std::int32_t tempo = 0; // µs per quarter note
};

// One entry per channel and note: overlapping note-ons of the same note share it and make a single
// note.
struct NoteState {
    bool sounding = false;
    float start = 0.0f; // ms of the note-on that started it
    int velocity = 0;
    long long count = 0; // note-ons not yet matched by a note-off
};

class MidiReader {
public:
    MidiReader(BlockInput& in, ListingWriter& out) : in_(in), out_(out) {}

    ReadStatus run(const std::string& path_for_head);

private:
    enum class Step { next, end_of_track, failed };

    Step fail(ReadCode code) {
        status_.code_lecture = code;
        return Step::failed;
    }
    Step fail_eof() { return fail(ReadCode::UnexpectedEof); }
    bool stop(ReadCode code) {
        fail(code);
        return false;
    }
    ReadStatus finish() const;

    bool read_header();
    bool read_track(int number);
    void reset_track();
    void walk_tempo_map();
    // Time in ms at the current tick, counted from the start of the current tempo segment;
    // walk_tempo_map must have run for this tick first.
    double time_now() const {
        return static_cast<double>(seg_time_) +
               static_cast<double>(tick_ - seg_tick_) * static_cast<double>(tick_len_);
    }
    // Gives ms per tick: a tempo of 500000 with a division of 480 gives about 1.0417. read_header
    // has refused a division of 0 before this runs.
    float tick_length(std::int32_t tempo) const {
        return static_cast<float>(static_cast<double>(tempo) / division_ / 1000.0);
    }

    Step event();
    Step channel_event(int status, int first_data);
    Step system_event(int status);
    Step meta_event();
    Step tempo_change(std::int32_t tempo);
    void note_on(int channel, int note, int velocity);
    void note_off(int channel, int note);

    // Starts a record: its code, time and tick.
    void record(std::string_view code) {
        out_.text(code);
        out_.field<7>(whole_ms(time_now()));
        out_.field<6>(tick_);
    }

    BlockInput& in_;
    ListingWriter& out_;
    ReadStatus status_;

    unsigned format_ = 0;
    unsigned track_count_ = 0;
    unsigned division_ = 0;
    int last_status_ = 0;
    long long location_ = 0;
    long long latest_end_ = 0;
    int denominator_ = 4;

    std::array<TempoEntry, 1002> map_{}; // entries 0..1000 and the end slot
    int map_end_ = 1;                    // slot of the end marker
    int format1_last_ = 0;               // last slot stored by track 0 of a format 1 file

    int track_number_ = 0;
    long long tick_ = 0;
    int map_pos_ = 0;
    long long seg_tick_ = 0;
    float seg_time_ = 0.0f;
    float tick_len_ = 0.0f;

    NoteState notes_[16][128];
    std::string text_;
    std::vector<ListingTrack> tracks_;
};

ReadStatus MidiReader::run(const std::string& path_for_head) {
    // Until the file sets a tempo, a quarter note lasts 500000 µs. Slot 0 is never overwritten,
    // since the walk from tick 0 passes it before a tempo change is stored.
    map_[0] = {0, 500000};
    map_end_ = 1;
    text_.reserve(1 << 14);
    in_.first_block();
    if (!read_header()) return finish();
    for (unsigned i = 0; i < track_count_; ++i) {
        if (!read_track(format_ == 1 ? static_cast<int>(i) : static_cast<int>(i) + 1))
            return finish();
    }
    // Written last because latest_end_ is known only after every track. A fault in the header or a
    // track returns above, leaving neither HEAD nor ENDF in the listing.
    out_.text("HEAD ##10000 ");
    out_.space();
    // A path holding a line break must not add records either.
    out_.one_line_text(path_for_head);
    out_.field<5>(latest_end_);
    out_.end_line();
    out_.text("ENDF 9999999");
    out_.end_line();
    return finish();
}

bool MidiReader::read_header() {
    if (!in_.marker("MThd")) return stop(ReadCode::NoMThd);
    const std::uint32_t header_length = in_.get_be(4);
    format_ = in_.get_be(2);
    track_count_ = in_.get_be(2);
    division_ = in_.get_be(2);
    if (in_.failed()) return stop(ReadCode::UnexpectedEof);
    // Ticks per quarter note only: SMPTE frames, or no ticks at all, give no usable time.
    if ((division_ & 0x8000) != 0 || division_ == 0) return stop(ReadCode::UnsupportedDivision);
    // The 8 bytes are the marker and the length itself: the usual length of 6 leads to byte 14,
    // and a longer header is passed over.
    in_.move_to(8 + static_cast<long long>(header_length));
    return true;
}

void MidiReader::reset_track() {
    tick_ = 0;
    map_pos_ = 0;
    seg_tick_ = 0;
    seg_time_ = 0.0f;
    tick_len_ = tick_length(map_[0].tempo);
    // Notes left sounding by one track must not be ended by a note-off of the next.
    for (auto& channel : notes_)
        for (NoteState& n : channel)
            n = NoteState{};
}

bool MidiReader::read_track(int number) {
    if (!in_.marker("MTrk")) return stop(ReadCode::NoMTrk);
    in_.get_be(4); // chunk length: the end-of-track event ends the track instead
    if (in_.failed()) return stop(ReadCode::UnexpectedEof);
    track_number_ = number;
    tracks_.push_back({number, out_.written()});
    reset_track();
    for (;;) {
        // The writer buffers, so a refusal shows only after a flush; checking before each event
        // keeps the rest of the file from being read in vain.
        if (out_.failed()) return stop(ReadCode::CannotWriteListing);
        const Step s = event();
        if (s == Step::end_of_track) return true;
        if (s == Step::failed) return false;
    }
}

// Closes the tempo segments up to the current tick. Ticks at or past the end of the map keep
// the last tempo.
void MidiReader::walk_tempo_map() {
    // Each change reached is closed in turn, even when one delta passes several. With a division
    // of 480, a tempo of 500000 up to tick 480 and 250000 after it, tick 960 falls at 500 + 250 =
    // 750 ms.
    while (map_pos_ < map_end_ && tick_ >= map_[map_pos_].tick) {
        const TempoEntry& e = map_[map_pos_];
        seg_time_ = static_cast<float>(static_cast<double>(seg_time_) +
                                       static_cast<double>(e.tick - seg_tick_) *
                                           static_cast<double>(tick_len_));
        seg_tick_ = e.tick;
        tick_len_ = tick_length(e.tempo);
        ++map_pos_;
    }
}

MidiReader::Step MidiReader::event() {
    std::uint32_t delta = 0;
    // Seven bits a byte, high bits first, the top bit set when another byte follows: 0x81 0x48
    // gives 1 × 128 + 72 = 200. Four bytes at most, so 28 bits.
    for (int i = 0;; ++i) {
        const int b = in_.get();
        if (in_.failed()) return fail_eof();
        delta = (delta << 7) | static_cast<std::uint32_t>(b & 0x7F);
        if ((b & 0x80) == 0) break;
        if (i == 3) return fail(ReadCode::BadDeltaTime);
    }
    tick_ += delta;
    walk_tempo_map();
    location_ = in_.offset();

    int status = in_.get();
    if (in_.failed()) return fail_eof();
    int first_data = -1;
    if (status < 0x80) {
        // System and meta events also store their status in last_status_, so a data byte straight
        // after one is a fault, as it is before any status was read.
        if (last_status_ < 0x80 || last_status_ > 0xEF) return fail(ReadCode::RunningStatusError);
        first_data = status;
        status = last_status_;
    } else {
        last_status_ = status;
    }
    return status < 0xF0 ? channel_event(status, first_data) : system_event(status);
}

MidiReader::Step MidiReader::channel_event(int status, int first_data) {
    const int kind = status & 0xF0;
    const int channel = (status & 0x0F) + 1;
    const int a = first_data >= 0 ? first_data : in_.get();
    // Program change and channel pressure carry one data byte; reading a second would take the
    // next event's delta time.
    const bool two = kind != 0xC0 && kind != 0xD0;
    const int b = two ? in_.get() : 0;
    // Checked before anything is written, so a cut event leaves no partial record.
    if (in_.failed()) return fail_eof();

    switch (kind) {
    case 0x80:
        note_off(channel, a);
        return Step::next;
    case 0x90:
        // A note-on with velocity 0 is a note-off, a common form under running status.
        if (b == 0)
            note_off(channel, a);
        else
            note_on(channel, a, b);
        return Step::next;
    case 0xA0:
        record("KAFT");
        break;
    case 0xB0:
        record("CONC");
        break;
    case 0xC0:
        record("PRGC");
        break;
    case 0xD0:
        record("CAFT");
        break;
    default:
        record("PBEN");
        break;
    }
    out_.field<5>(channel);
    if (kind == 0xE0) {
        // The low seven bits come first: 0 then 64 gives 8192, the centre.
        out_.field<5>(b * 128 + a);
    } else {
        out_.field<5>(a);
        if (two) out_.field<5>(b);
    }
    out_.end_line();
    return Step::next;
}

MidiReader::Step MidiReader::system_event(int status) {
    static constexpr std::string_view kPlainCodes[] = {
        "F4XX", "F5XX", "F6XX", "F7XX", "F8XX", "F9XX", "FAXX", "FBXX", "FCXX", "FDXX", "FEXX"};
    switch (status) {
    case 0xF0:
        for (;;) {
            const int b = in_.get();
            if (in_.failed()) return fail_eof();
            if (b == 0xF7) return Step::next;
        }
    case 0xF1:
    case 0xF3: {
        const int a = in_.get();
        if (in_.failed()) return fail_eof();
        record(status == 0xF1 ? "MQTR" : "SNGS");
        out_.field<5>(a);
        break;
    }
    case 0xF2: {
        const int a = in_.get();
        const int b = in_.get();
        if (in_.failed()) return fail_eof();
        record("SNGP");
        out_.field<5>(b * 128 + a);
        break;
    }
    case 0xFF:
        return meta_event();
    default:
        record(kPlainCodes[status - 0xF4]);
        break;
    }
    out_.end_line();
    return Step::next;
}

MidiReader::Step MidiReader::meta_event() {
    static constexpr std::string_view kTextCodes[] = {"TEXT", "AUTH", "TNAM", "INST",
                                                      "LYRC", "MARK", "CUEP"};
    const int type = in_.get();
    const int l1 = in_.get();
    int length = l1;
    if (l1 & 0x80) length = (l1 - 128) * 128 + in_.get();
    if (in_.failed()) return fail_eof();

    int d[5] = {};
    auto read_data = [&](int n) {
        for (int i = 0; i < n; ++i)
            d[i] = in_.get();
        return !in_.failed();
    };
    switch (type) {
    case 0x00:
        if (!read_data(2)) return fail_eof();
        record("SEQN");
        out_.field<5>(d[0] * 256 + d[1]);
        break;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
        text_.clear();
        for (int i = 0; i < length; ++i)
            text_ += static_cast<char>(in_.get());
        if (in_.failed()) return fail_eof();
        record(kTextCodes[type - 1]);
        out_.space();
        // A CR or LF inside the text would split the record and could forge a "NOTE" line
        // that the conversion then punches.
        out_.one_line_text(text_);
        break;
    case 0x2F:
        return Step::end_of_track;
    case 0x51:
        if (!read_data(3)) return fail_eof();
        // Three bytes, high first: 07 A1 20 gives 500000 µs.
        return tempo_change((d[0] << 16) | (d[1] << 8) | d[2]);
    case 0x54:
        if (!read_data(5)) return fail_eof();
        record("SMPT");
        for (int i = 0; i < 5; ++i)
            out_.field<5>(d[i]);
        break;
    case 0x58:
        if (!read_data(4)) return fail_eof();
        // The file holds the denominator as a power of two: 3 gives 8. An exponent above 5 leaves
        // the last denominator in place, 4 at the start.
        if (d[1] <= 5) denominator_ = 1 << d[1];
        record("TIME");
        out_.field<5>(d[0]);
        out_.field<5>(denominator_);
        out_.field<5>(d[2]);
        out_.field<5>(d[3]);
        break;
    case 0x59:
        if (!read_data(2)) return fail_eof();
        record("KEYS");
        out_.field<5>(d[0]);
        out_.field<5>(d[1]);
        break;
    default:
        in_.skip(static_cast<std::uint64_t>(length));
        if (in_.failed()) return fail_eof();
        return Step::next;
    }
    out_.end_line();
    return Step::next;
}

MidiReader::Step MidiReader::tempo_change(std::int32_t tempo) {
    // In a format 1 file only track 0 sets the tempo; a change in another track is dropped without
    // a record, or it would alter the shared map.
    if (format_ == 1 && track_number_ != 0) return Step::next;
    record("TEMP");
    out_.field<7>(tempo);
    out_.end_line();
    // Outside format 1 the change takes the first slot not yet reached, and the new end drops any
    // later entries left by an earlier track.
    const int slot = format_ == 1 ? ++format1_last_ : map_pos_;
    map_[slot] = {tick_, tempo};
    map_end_ = slot + 1;
    // Checked after the store, which still fits: the highest slot used is 999 and the map has
    // 1002.
    if (slot >= 999) return fail(ReadCode::TooManyTempoChanges);
    return Step::next;
}

void MidiReader::note_on(int channel, int note, int velocity) {
    if (note > 127) return; // not a note number: a corrupt data byte
    NoteState& n = notes_[channel - 1][note];
    if (!n.sounding) {
        n.sounding = true;
        n.start = static_cast<float>(time_now());
        n.velocity = velocity;
    }
    ++n.count;
}

// Longest "NOTE" record and its "NOOF", line ends included.
constexpr std::size_t kNoteRecordsMost = 50 + 33;

void MidiReader::note_off(int channel, int note) {
    static constexpr std::string_view kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                  "F#", "G",  "G#", "A",  "A#", "B"};
    static constexpr std::string_view kOctaves[] = {"-2", "-1", "0", "1", "2", "3",
                                                    "4",  "5",  "6", "7", "8"};
    if (note > 127) return;
    NoteState& n = notes_[channel - 1][note];
    // Only the note-off that brings the count to 0 writes: on, on, off, off gives one note from
    // the first on to the last off. A note-off with no note sounding is ignored.
    if (!n.sounding || --n.count > 0) return;
    const long long start = whole_ms(n.start);
    const long long end = whole_ms(time_now());

    // Both records, written straight into the buffer.
    char* p = out_.room(kNoteRecordsMost);
    // The order and widths fix the columns that listing_lines.h reads: the channel begins at 4 + 8
    // + 7 + 1 = 20. The put calls check no bounds, so the room asked for must cover both records.
    p = put_text(p, "NOTE");
    p = put_field<7>(p, start);
    p = put_field<6>(p, tick_);
    p = put_field<5>(p, channel);
    p = put_field<5>(p, note);
    // Taken from the rounded times, so that it agrees with the end in NOOF: 10.4 to 20.6 gives
    // start 10, duration 11 and end 21.
    p = put_field<5>(p, end - start);
    p = put_field<5>(p, n.velocity);
    p = put_text(p, " ");
    p = put_text(p, kNames[note % 12]);
    // Note 60 gives 60 / 12 = 5 and so "3", written C3; 127 gives G8, in the last octave of the
    // table.
    p = put_text(p, kOctaves[note / 12]);
    p = put_end_line(p);

    p = put_text(p, "NOOF");
    p = put_field<7>(p, end);
    p = put_field<6>(p, tick_);
    p = put_field<5>(p, channel);
    p = put_field<5>(p, note);
    out_.commit(put_end_line(p));

    n = NoteState{};
    latest_end_ = std::max(latest_end_, end);
}

ReadStatus MidiReader::finish() const {
    return {status_.code_lecture, reading_fault_text(status_.code_lecture, location_, division_),
            tracks_};
}

} // namespace

ReadStatus lecture_midi_stream(const std::function<std::size_t(char*, std::size_t)>& read,
                               long long total_size, const std::string& path_for_head,
                               std::ostream& out, const ReaderProgress& progress) {
    if (progress.setMaximum) progress.setMaximum(total_size + 101);
    BlockInput in(read, progress);
    ListingWriter writer(out);
    // Large tables: kept off the stack.
    auto reader = std::make_unique<MidiReader>(in, writer);
    ReadStatus status = reader->run(path_for_head);
    // The last records may still be in the buffer, and a refusal shows only once they are handed
    // over.
    writer.flush();
    if (writer.failed()) {
        // A listing that could not be written overrides a reading fault; the tracks read are kept.
        status.code_lecture = ReadCode::CannotWriteListing;
        status.message_lecture = "Impossible d'écrire le listing des évènements";
    }
    return status;
}

} // namespace grivo::score
