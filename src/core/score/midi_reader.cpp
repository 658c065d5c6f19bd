#include "score/midi_reader.h"

#include "app/numbers.h"
#include "score/decimal_digits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

namespace grivo::score {

namespace {

using ReadFn = std::function<std::size_t(char*, std::size_t)>;

constexpr std::size_t kBlockRead = 1100; // bytes fetched per read
constexpr std::size_t kBlockStep = 1000; // bytes consumed before the next read

enum : std::int16_t {
    kUnexpectedEof = 1,
    kBadDelta = 2,
    kRunningStatus = 3,
    kCannotOpen = 4,
    kNoMThd = 5,
    kNoMTrk = 6,
    kTooManyTempos = 7,
    kUnsupportedDivision = 8,
    kCannotCreate = 9,
};

// The file seen through one block of up to 1,100 bytes. A byte asked for past the end of the
// file sets the failed state and reads as 0.
class BlockInput {
public:
    BlockInput(const ReadFn& read, const ReaderProgress& progress)
        : read_(read), progress_(progress) {}

    void first_block() { fill(); }

    int get() {
        if (pos_ < std::min(len_, kBlockStep)) return buf_[pos_++];
        return get_at_block_end();
    }

    std::uint32_t get_be(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | static_cast<std::uint32_t>(get());
        return v;
    }

    bool failed() const { return failed_; }
    long long offset() const { return block_start_ + static_cast<long long>(pos_); }

    // Passes over n bytes, failing when the file ends first.
    void skip(std::uint64_t n) {
        if (!advance(n)) failed_ = true;
    }

    // Moves to a file offset, forwards or back within the current block. Past the end of the
    // file the position stays at the end, so the next byte asked for fails.
    void move_to(long long target) {
        if (target < offset()) {
            pos_ -= static_cast<std::size_t>(std::min<long long>(offset() - target, pos_));
            return;
        }
        advance(static_cast<std::uint64_t>(target - offset()));
    }

    // True when the next four bytes are the chunk marker `m`; fewer bytes left is no marker.
    bool marker(const char* m) {
        for (int i = 0; i < 4; ++i) {
            if (at_end() || get() != static_cast<unsigned char>(m[i])) return false;
        }
        return true;
    }

private:
    // get() once the bytes before the next block are used up: kept out of line so that get()
    // itself stays small enough to be inlined.
    [[gnu::noinline]] int get_at_block_end() {
        if (at_end()) {
            failed_ = true;
            return 0;
        }
        return buf_[pos_++];
    }

    bool at_end() {
        if (pos_ >= kBlockStep && len_ >= kBlockStep) next_block();
        return pos_ >= len_;
    }

    bool advance(std::uint64_t n) {
        while (n > 0) {
            if (at_end()) return false;
            const std::size_t step =
                static_cast<std::size_t>(std::min<std::uint64_t>(n, len_ - pos_));
            pos_ += step;
            n -= step;
        }
        return true;
    }

    // The next block starts 1,000 bytes after the current one; the 100 bytes already held
    // are kept and the rest is fetched.
    void next_block() {
        while (pos_ >= kBlockStep && len_ >= kBlockStep) {
            std::memmove(buf_, buf_ + kBlockStep, len_ - kBlockStep);
            len_ -= kBlockStep;
            pos_ -= kBlockStep;
            block_start_ += static_cast<long long>(kBlockStep);
            fill();
        }
    }

    void fill() {
        while (len_ < kBlockRead && !source_done_ && read_) {
            const std::size_t want = kBlockRead - len_;
            const std::size_t got =
                std::min(want, read_(reinterpret_cast<char*>(buf_) + len_, want));
            if (got == 0) source_done_ = true;
            len_ += got;
            fetched_ += static_cast<long long>(got);
        }
        if (progress_.setValue) progress_.setValue(fetched_ + 1);
    }

    const ReadFn& read_;
    const ReaderProgress& progress_;
    unsigned char buf_[kBlockRead];
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    long long block_start_ = 0;
    long long fetched_ = 0;
    bool source_done_ = false;
    bool failed_ = false;
};

// 10^0 to 10^19, every power of ten an unsigned 64-bit number holds.
constexpr auto kPow10 = [] {
    std::array<unsigned long long, 20> powers{1};
    for (std::size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;
    return powers;
}();

// The number whose w last digits a field of width w shows: v itself below 10^w; from 10^w up,
// the digits of v + 10^w after its first one, cut to w.
std::uint32_t field_digits(long long v, int w) {
    unsigned long long u = static_cast<unsigned long long>(std::max(v, 0LL));
    if (u < kPow10[w]) return static_cast<std::uint32_t>(u);
    u += kPow10[w];
    int digits = w + 1;
    while (digits < static_cast<int>(kPow10.size()) && u >= kPow10[digits])
        ++digits;
    return static_cast<std::uint32_t>(u / kPow10[digits - 1 - w] % kPow10[w]);
}

// Pieces of a record written at p, each giving the end of what it wrote.
char* put_text(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// " " and a field of width W (at most 7) showing v.
template <int W> char* put_field(char* p, long long v) {
    *p = ' ';
    write_digits<W>(p + 1, field_digits(v, W));
    return p + 1 + W;
}

char* put_end_line(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

// Records of the listing, gathered in a local buffer and handed to the stream in large pieces.
class ListingWriter {
public:
    explicit ListingWriter(std::ostream& out) : out_(out), buf_(new char[kCapacity]) {}
    ~ListingWriter() { flush(); }

    void text(std::string_view s) {
        if (s.size() > kCapacity / 2) {
            flush();
            out_.write(s.data(), static_cast<std::streamsize>(s.size()));
            return;
        }
        commit(put_text(room(s.size()), s));
    }
    void space() { text(" "); }
    template <int W> void field(long long v) { commit(put_field<W>(room(1 + W), v)); }
    void end_line() { commit(put_end_line(room(2))); }

    // Room for n bytes (at most half the buffer) after what is written; commit(end) keeps what
    // was written there, up to `end`.
    char* room(std::size_t n) {
        if (len_ + n > kCapacity) flush();
        return buf_.get() + len_;
    }
    void commit(const char* end) { len_ = static_cast<std::size_t>(end - buf_.get()); }

    void flush() {
        if (len_ != 0) out_.write(buf_.get(), static_cast<std::streamsize>(len_));
        len_ = 0;
    }

private:
    static constexpr std::size_t kCapacity = 64 * 1024;

    std::ostream& out_;
    std::unique_ptr<char[]> buf_;
    std::size_t len_ = 0;
};

// A time in ms as written: the nearest whole number, halves to even, kept to the range the
// fields can take.
long long whole_ms(double ms) {
    const double r = round_half_even(ms);
    if (!(r >= 0.0)) return 0;
    if (r > 9e18) return 9'000'000'000'000'000'000LL;
    return static_cast<long long>(r);
}

std::string hex_upper(long long v) {
    static const char* kDigits = "0123456789ABCDEF";
    if (v <= 0) return "0";
    std::string s;
    for (; v > 0; v /= 16)
        s.insert(s.begin(), kDigits[v % 16]);
    return s;
}

struct TempoEntry {
    long long tick = 0;
    std::int32_t tempo = 0; // µs per quarter note
};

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

    Step fail(std::int16_t code) {
        status_.code_lecture = code;
        return Step::failed;
    }
    Step fail_eof() { return fail(kUnexpectedEof); }
    bool stop(std::int16_t code) {
        fail(code);
        return false;
    }
    ReadStatus finish() const;

    bool read_header();
    bool read_track(int number);
    void reset_track();
    void walk_tempo_map();
    double time_now() const {
        return static_cast<double>(seg_time_) +
               static_cast<double>(tick_ - seg_tick_) * static_cast<double>(tick_len_);
    }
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
};

ReadStatus MidiReader::run(const std::string& path_for_head) {
    map_[0] = {0, 500000};
    map_end_ = 1;
    text_.reserve(1 << 14);
    in_.first_block();
    if (!read_header()) return finish();
    for (unsigned i = 0; i < track_count_; ++i) {
        if (!read_track(format_ == 1 ? static_cast<int>(i) : static_cast<int>(i) + 1))
            return finish();
    }
    out_.text("HEAD ##10000 ");
    out_.space();
    out_.text(path_for_head);
    out_.field<5>(latest_end_);
    out_.end_line();
    out_.text("ENDF 9999999");
    out_.end_line();
    return finish();
}

bool MidiReader::read_header() {
    if (!in_.marker("MThd")) return stop(kNoMThd);
    const std::uint32_t header_length = in_.get_be(4);
    format_ = in_.get_be(2);
    track_count_ = in_.get_be(2);
    division_ = in_.get_be(2);
    if (in_.failed()) return stop(kUnexpectedEof);
    // Ticks per quarter note only: SMPTE frames, or no ticks at all, give no usable time.
    if ((division_ & 0x8000) != 0 || division_ == 0) return stop(kUnsupportedDivision);
    in_.move_to(8 + static_cast<long long>(header_length));
    return true;
}

void MidiReader::reset_track() {
    tick_ = 0;
    map_pos_ = 0;
    seg_tick_ = 0;
    seg_time_ = 0.0f;
    tick_len_ = tick_length(map_[0].tempo);
    for (auto& channel : notes_)
        for (NoteState& n : channel)
            n = NoteState{};
}

bool MidiReader::read_track(int number) {
    if (!in_.marker("MTrk")) return stop(kNoMTrk);
    in_.get_be(4); // chunk length: the end-of-track event ends the track instead
    if (in_.failed()) return stop(kUnexpectedEof);
    track_number_ = number;
    reset_track();
    for (;;) {
        const Step s = event();
        if (s == Step::end_of_track) return true;
        if (s == Step::failed) return false;
    }
}

// Closes the tempo segments up to the current tick. Ticks at or past the end of the map keep
// the last tempo.
void MidiReader::walk_tempo_map() {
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
    for (int i = 0;; ++i) {
        const int b = in_.get();
        if (in_.failed()) return fail_eof();
        delta = (delta << 7) | static_cast<std::uint32_t>(b & 0x7F);
        if ((b & 0x80) == 0) break;
        if (i == 3) return fail(kBadDelta);
    }
    tick_ += delta;
    walk_tempo_map();
    location_ = in_.offset();

    int status = in_.get();
    if (in_.failed()) return fail_eof();
    int first_data = -1;
    if (status < 0x80) {
        if (last_status_ < 0x80 || last_status_ > 0xEF) return fail(kRunningStatus);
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
    const bool two = kind != 0xC0 && kind != 0xD0;
    const int b = two ? in_.get() : 0;
    if (in_.failed()) return fail_eof();

    switch (kind) {
    case 0x80:
        note_off(channel, a);
        return Step::next;
    case 0x90:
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
        // A CR or LF inside the text would split the record and could forge a "NOTE" line
        // that the conversion then punches: both are written as blanks.
        for (int i = 0; i < length; ++i) {
            char c = static_cast<char>(in_.get());
            text_ += (c == '\r' || c == '\n') ? ' ' : c;
        }
        if (in_.failed()) return fail_eof();
        record(kTextCodes[type - 1]);
        out_.space();
        out_.text(text_);
        break;
    case 0x2F:
        return Step::end_of_track;
    case 0x51:
        if (!read_data(3)) return fail_eof();
        return tempo_change((d[0] << 16) | (d[1] << 8) | d[2]);
    case 0x54:
        if (!read_data(5)) return fail_eof();
        record("SMPT");
        for (int i = 0; i < 5; ++i)
            out_.field<5>(d[i]);
        break;
    case 0x58:
        if (!read_data(4)) return fail_eof();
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
    if (format_ == 1 && track_number_ != 0) return Step::next;
    record("TEMP");
    out_.field<7>(tempo);
    out_.end_line();
    const int slot = format_ == 1 ? ++format1_last_ : map_pos_;
    map_[slot] = {tick_, tempo};
    map_end_ = slot + 1;
    if (slot >= 999) return fail(kTooManyTempos);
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
    if (!n.sounding || --n.count > 0) return;
    const long long start = whole_ms(n.start);
    const long long end = whole_ms(time_now());

    // Both records, written straight into the buffer.
    char* p = out_.room(kNoteRecordsMost);
    p = put_text(p, "NOTE");
    p = put_field<7>(p, start);
    p = put_field<6>(p, tick_);
    p = put_field<5>(p, channel);
    p = put_field<5>(p, note);
    p = put_field<5>(p, end - start);
    p = put_field<5>(p, n.velocity);
    p = put_text(p, " ");
    p = put_text(p, kNames[note % 12]);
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
    ReadStatus s = status_;
    const std::string where = "\r\n    Events processed until loc hex: " + hex_upper(location_);
    switch (s.code_lecture) {
    case kUnexpectedEof:
        s.message_lecture = "*** Midifile corrupt, unexpected EOF." + where;
        break;
    case kBadDelta:
        s.message_lecture = "Midifile corrupt, deltatime invalid format." + where;
        break;
    case kRunningStatus:
        s.message_lecture = "Midifile corrupt, running status error. " + where;
        break;
    case kNoMThd:
        s.message_lecture = "Midifile corrupt: header MThd not in file.";
        break;
    case kNoMTrk:
        s.message_lecture = "Midifile corrupt, header MTrk not in file.";
        break;
    case kTooManyTempos:
        s.message_lecture = "More than 999 tempochanges. cannot continue processinf.";
        break;
    case kUnsupportedDivision:
        s.message_lecture = division_ == 0 ? "Midifile corrupt, time division 0."
                                           : "Midifile not supported, SMPTE time division.";
        break;
    default:
        break;
    }
    return s;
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
    return reader->run(path_for_head);
}

namespace {

// The listing file, opened for writing from its start. An existing listing is written over in
// place and cut to its new length by end_listing: emptying it first would free all its pages
// only to take them again at once.
std::fstream open_listing(const std::string& path) {
    std::fstream listing(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!listing) listing.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    return listing;
}

// Ends the listing where the writing stopped; false when it could not all be written.
bool end_listing(std::fstream& listing, const std::string& path) {
    listing.flush();
    const std::streamoff length = listing ? static_cast<std::streamoff>(listing.tellp()) : -1;
    listing.close();
    if (length < 0) return false;
    std::error_code not_regular;
    if (!std::filesystem::is_regular_file(path, not_regular)) return true; // a device: no length
    std::error_code ec;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length), ec);
    return !ec;
}

} // namespace

ReadStatus lecture_midi(const std::string& fichier_midi, const std::string& chemin_midid,
                        const ReaderProgress& progress) {
    std::fstream listing = open_listing(chemin_midid);
    if (!listing) return {kCannotCreate, "Impossible de créer le fichier " + chemin_midid};

    std::error_code ec;
    std::ifstream midi;
    if (!std::filesystem::is_directory(fichier_midi, ec)) midi.open(fichier_midi, std::ios::binary);
    if (!midi) {
        end_listing(listing, chemin_midid); // left empty
        return {kCannotOpen, "Impossible d'ouvrir le fichier Midi " + fichier_midi};
    }

    midi.seekg(0, std::ios::end);
    const long long size = std::max<long long>(0, static_cast<long long>(midi.tellg()));
    midi.seekg(0, std::ios::beg);
    const auto read = [&midi](char* buf, std::size_t n) -> std::size_t {
        midi.read(buf, static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(std::max<std::streamsize>(0, midi.gcount()));
    };
    ReadStatus status = lecture_midi_stream(read, size, fichier_midi, listing, progress);

    if (!end_listing(listing, chemin_midid) && status.code_lecture == 0)
        return {kCannotCreate, "Impossible de créer le fichier " + chemin_midid};
    return status;
}

} // namespace grivo::score
