/*
 * Runs the MIDI reader on small files built in memory and compares the whole listing, the status
 * code and the message with expected values. A table of cases feeds one parameterized test, which
 * reads each file through a callback source and splits the output into lines; a second group of
 * tests works on real files to check listing replacement, progress values and open failures.
 * Expected times follow from tempo and division: at 500,000 µs per quarter and division 500, one
 * tick is 1 ms, so many cases can use ticks and milliseconds interchangeably. A successful listing
 * ends with a HEAD and an ENDF line, while a failed one stops after the records already written.
 */
#include "score/midi_reader.h"
#include "score/smf_builder.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace grivo::score;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Incomplete on purpose: a case appends the location in hex. In the cases below that location is
// the offset of the first byte after the last delta time read in full, or 0 when the header itself
// is cut short.
const std::string kEof =
    "*** Midifile corrupt, unexpected EOF.\r\n    Events processed until loc hex: ";
const std::string kEnd = "ENDF 9999999";

// `latest` is the end time of the latest note in ms, in five digits. Other events do not count:
// 998 tempo changes ending at 998 ms still give 00000. The path must match the one read_bytes
// passes to the reader.
std::string head(const std::string& latest) {
    return "HEAD ##10000  t.mid " + latest;
}

// `largest_read` holds the biggest size the reader asked for, not what it received, so it shows
// the reader's buffer demand even when the source answers with less.
struct Listing {
    ReadStatus status;
    Lines lines;
    std::size_t largest_read = 0;
};

// Splits on the CR LF pair alone, so a lone CR or LF stays visible inside a line and makes the
// comparison fail. Empty text gives no lines. A tail without CR LF is reported as a failure and
// left out of the result.
Lines split_crlf(const std::string& text) {
    Lines lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line without CR LF: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Reads `bytes` through the stream entry, the source giving at most `piece` bytes per call.
Listing read_bytes(const std::string& bytes, std::size_t piece = 1 << 20) {
    Listing l;
    std::size_t pos = 0;
    auto source = [&](char* buf, std::size_t n) {
        l.largest_read = std::max(l.largest_read, n);
        // The third bound keeps `pos` from passing the end of the bytes. Once all are delivered k
        // is 0, which is how the source signals the end of the file.
        const std::size_t k = std::min({n, piece, bytes.size() - pos});
        std::copy_n(bytes.data() + pos, k, buf);
        pos += k;
        return k;
    };
    std::ostringstream out;
    l.status = lecture_midi_stream(source, static_cast<long long>(bytes.size()), "t.mid", out);
    l.lines = split_crlf(out.str());
    return l;
}

// `from` must occur in `s`: otherwise rfind gives npos and replace throws. Searching from the end
// lets a case damage the last track header and leave the earlier ones intact.
std::string replace_last(std::string s, const std::string& from, const std::string& to) {
    s.replace(s.rfind(from), from.size(), to);
    return s;
}

// The same file with `extra` bytes more in its header chunk.
std::string longer_header(std::string file, const std::string& extra) {
    // Byte 7 is the low byte of the big-endian chunk length, and the six standard header bytes end
    // at offset 14. Four extra bytes thus give length 10. Only this byte is rewritten, so 6 plus
    // the extra size must stay below 256.
    file[7] = static_cast<char>(6 + extra.size());
    return file.insert(14, extra);
}

// The width is a minimum: fixed(42, 7) gives 0000042, but a value with more digits is printed in
// full. It does not imitate the reader's shortening of large values, so use it only for values
// that fit their field.
std::string fixed(long long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    return buf;
}

// `lines` are given without their CR LF. For a failing case they are the records written before
// the error, with no HEAD or ENDF. `name` also becomes part of the test's name.
struct Case {
    std::string name;
    std::string file;
    ReadCode code;
    std::string message;
    Lines lines;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case name instead of
// a raw dump of the object.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Puts the channel, system and meta messages that yield a record into one track. Everything after
// the first event sits at tick 10, apart from the final note-off, so a wrong delta or a wrong byte
// count in one message shifts the lines that follow it.
Case every_record() {
    SmfBuilder b(0, 500); // 1 ms per tick at the start tempo
    b.raw({0x00, 0xA0, 60, 80})
        .raw({0x0A, 0xB3, 7, 100})
        .raw({0x00, 0xC9, 5})
        .raw({0x00, 0xDF, 64})
        .raw({0x00, 0xE0, 1, 2})
        .raw({0x00, 0xF1, 51})
        .raw({0x00, 0xF2, 5, 1})
        .raw({0x00, 0xF3, 7});
    // Channels are listed from 1, so status 0xC9 gives 00010. Two-byte values put the low seven
    // bits first: pitch bend 1, 2 is 1 + 2 * 128 = 257, and song position 5, 1 is 5 + 128 = 133.
    Lines lines = {
        "KAFT 0000000 000000 00001 00060 00080",
        "CONC 0000010 000010 00004 00007 00100",
        "PRGC 0000010 000010 00010 00005",
        "CAFT 0000010 000010 00016 00064",
        "PBEN 0000010 000010 00001 00257",
        "MQTR 0000010 000010 00051",
        "SNGP 0000010 000010 00133",
        "SNGS 0000010 000010 00007",
    };
    const char* plain[] = {"F4XX", "F5XX", "F6XX", "F7XX", "F8XX", "F9XX",
                           "FAXX", "FBXX", "FCXX", "FDXX", "FEXX"};
    // These statuses carry no data bytes, so each is followed directly by the next delta time.
    // 0xF0 is left out because it starts a SysEx, which gives no record.
    for (int s = 0xF4; s <= 0xFE; ++s) {
        b.raw({0x00, s});
        lines.push_back(std::string(plain[s - 0xF4]) + " 0000010 000010");
    }
    b.meta(0, 0x00, "\x01\x02")
        .meta(0, 0x01, "")
        .meta(0, 0x02, "Bach")
        .meta(0, 0x03, "Orgue")
        .meta(0, 0x04, "Flûte")
        .meta(0, 0x05, "la la")
        .meta(0, 0x06, "A")
        .meta(0, 0x07, "go")
        .meta(0, 0x54, "\x01\x02\x03\x04\x05")
        .meta(0, 0x58, "\x06\x03\x18\x08")
        .meta(0, 0x58, "\x03\x07\x24\x08") // exponent 7: the previous denominator again
        .meta(0, 0x59, "\xFD\x01")
        .tempo(0, 400000)
        .noteOn(0, 1, 60, 100)
        .noteOff(5, 1, 60)
        .endOfTrack();
    // Time signatures list the denominator itself: exponent 3 gives 8. The key signature byte 0xFD
    // is listed unsigned, as 253. The tempo of 400,000 µs makes a tick 0.8 ms, so the note's 5
    // ticks last 4 ms and it ends at 10 + 4 = 14 ms. A NOTE line pairs the start time with the end
    // tick, here 10 and 15.
    const Lines rest = {
        "SEQN 0000010 000010 00258",
        "TEXT 0000010 000010 ",
        "AUTH 0000010 000010 Bach",
        "TNAM 0000010 000010 Orgue",
        "INST 0000010 000010 Flûte",
        "LYRC 0000010 000010 la la",
        "MARK 0000010 000010 A",
        "CUEP 0000010 000010 go",
        "SMPT 0000010 000010 00001 00002 00003 00004 00005",
        "TIME 0000010 000010 00006 00008 00024 00008",
        "TIME 0000010 000010 00003 00008 00036 00008",
        "KEYS 0000010 000010 00253 00001",
        "TEMP 0000010 000010 0400000",
        "NOTE 0000010 000015 00001 00060 00004 00100 C3",
        "NOOF 0000014 000015 00001 00060",
        head("00014"),
        kEnd,
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return {"every_record_code", b.bytes(), ReadCode::Ok, "", lines};
}

// Repeats the start tempo, so a tick stays 1 ms and the time and tick columns hold the same
// number. The 999th change is still listed before the reader gives up, which is why a failing case
// expects `count` TEMP lines but no HEAD or ENDF.
Case tempo_changes(int format, int count, std::uint32_t delta) {
    SmfBuilder b(format, 500);
    Lines lines;
    for (int k = 1; k <= count; ++k) {
        b.tempo(delta, 500000);
        const long long t = delta * k;
        lines.push_back("TEMP " + fixed(t, 7) + " " + fixed(t, 6) + " 0500000");
    }
    b.endOfTrack();
    const bool fails = count >= 999;
    if (!fails) {
        lines.push_back(head("00000"));
        lines.push_back(kEnd);
    }
    return {"tempo_changes_" + std::to_string(count), b.bytes(),
            fails ? ReadCode::TooManyTempoChanges : ReadCode::Ok,
            fails ? "More than 999 tempochanges. cannot continue processinf." : "", lines};
}

std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"note_at_division_480",
                 SmfBuilder(0, 480).noteOn(0, 1, 60, 100).noteOff(480, 1, 60).endOfTrack().bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000000 000480 00001 00060 00500 00100 C3",
                  "NOOF 0000500 000480 00001 00060", head("00500"), kEnd}});
    // At 480 ticks per quarter a tick lasts 1.0416666 ms as a float: tick 36 falls just below
    // 37.5 ms, and that time held as a float is 37.5, which goes to the even 38.
    c.push_back(
        {"times_held_in_single_precision",
         SmfBuilder(0, 480)
             .raw({0x24, 0xB0, 7, 100})
             .noteOn(0, 1, 60, 100)
             .noteOff(36, 1, 60)
             .endOfTrack()
             .bytes(),
         ReadCode::Ok,
         "",
         {"CONC 0000037 000036 00001 00007 00100", "NOTE 0000038 000072 00001 00060 00037 00100 C3",
          "NOOF 0000075 000072 00001 00060", head("00075"), kEnd}});
    // The tempo in the first track governs the notes of the second. The note starts at tick 480,
    // 500 ms. Its end at tick 1440 is 960 ticks at the start tempo, 1000 ms, plus 480 ticks at one
    // second per quarter, another 1000 ms. It therefore ends at 2000 ms and lasts 1500.
    c.push_back({"tempo_change_in_track_0",
                 SmfBuilder(1, 480)
                     .track()
                     .tempo(960, 1000000)
                     .endOfTrack()
                     .track()
                     .noteOn(480, 1, 60, 90)
                     .noteOff(960, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEMP 0001000 000960 1000000", "NOTE 0000500 001440 00001 00060 01500 00090 C3",
                  "NOOF 0002000 001440 00001 00060", head("02000"), kEnd}});
    // Three tempo stretches add up: 100 ticks at 1 ms, 100 at 0.5 ms and 200 at 2 ms make 100 + 50
    // + 400 = 550 ms.
    c.push_back({"tempo_entries_of_track_0_in_turn",
                 SmfBuilder(1, 500)
                     .track()
                     .tempo(100, 250000)
                     .tempo(100, 1000000)
                     .endOfTrack()
                     .track()
                     .noteOn(0, 1, 60, 100)
                     .noteOff(400, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEMP 0000100 000100 0250000", "TEMP 0000150 000200 1000000",
                  "NOTE 0000000 000400 00001 00060 00550 00100 C3",
                  "NOOF 0000550 000400 00001 00060", head("00550"), kEnd}});
    c.push_back({"format_0_tempo_at_track_position",
                 SmfBuilder(0, 500)
                     .tempo(0, 250000)
                     .noteOn(0, 1, 60, 100)
                     .noteOff(500, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEMP 0000000 000000 0250000", "NOTE 0000000 000500 00001 00060 00250 00100 C3",
                  "NOOF 0000250 000500 00001 00060", head("00250"), kEnd}});
    // The tempo change in the first track also applies to the second: 100 ticks at 1 ms and 200 at
    // 0.5 ms give 200 ms.
    c.push_back({"format_2_tracks_share_the_map",
                 SmfBuilder(2, 500)
                     .track()
                     .tempo(100, 250000)
                     .endOfTrack()
                     .track()
                     .noteOn(0, 1, 60, 100)
                     .noteOff(300, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEMP 0000100 000100 0250000", "NOTE 0000000 000300 00001 00060 00200 00100 C3",
                  "NOOF 0000200 000300 00001 00060", head("00200"), kEnd}});
    // The tempo sits in the third track, index 2. It yields no TEMP line and does not alter the
    // times: the 500 ticks still last 500 ms, not 1000.
    c.push_back({"tempo_in_track_2_of_format_1_skipped",
                 SmfBuilder(1, 500)
                     .track()
                     .endOfTrack()
                     .track()
                     .endOfTrack()
                     .track()
                     .tempo(0, 1000000)
                     .noteOn(0, 1, 60, 100)
                     .noteOff(500, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000000 000500 00001 00060 00500 00100 C3",
                  "NOOF 0000500 000500 00001 00060", head("00500"), kEnd}});
    // Half a millisecond per tick gives 12,000,000 * 0.5 = 6,000,000 ms, as the NOOF line shows.
    // The tick and duration columns are too narrow for their values and come out shortened.
    c.push_back({"tick_past_the_tempo_map_keeps_the_last_tempo",
                 SmfBuilder(0, 500)
                     .tempo(0, 250000)
                     .noteOn(0, 1, 60, 100)
                     .noteOff(12000000, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEMP 0000000 000000 0250000", "NOTE 0000000 300000 00001 00060 10000 00100 C3",
                  "NOOF 6000000 300000 00001 00060", head("10000"), kEnd}});
    c.push_back({"longer_header_chunk_skipped",
                 longer_header(SmfBuilder(0, 500).meta(0, 0x05, "do").endOfTrack().bytes(), "MTrk"),
                 ReadCode::Ok,
                 "",
                 {"LYRC 0000000 000000 do", head("00000"), kEnd}});
    // The second note-on for a sounding key opens no new note, and the first note-off, at tick
    // 200, does not close it. One note remains, from the first note-on to the last note-off, with
    // the first velocity, 80.
    c.push_back({"overlapping_note_ons",
                 SmfBuilder(0, 500)
                     .noteOn(0, 1, 64, 80)
                     .noteOn(100, 1, 64, 50)
                     .noteOff(100, 1, 64)
                     .noteOff(100, 1, 64)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000000 000300 00001 00064 00300 00080 E3",
                  "NOOF 0000300 000300 00001 00064", head("00300"), kEnd}});
    c.push_back({"velocity_0_ends_the_note",
                 SmfBuilder(0, 500).noteOn(0, 2, 67, 70).noteOn(250, 2, 67, 0).endOfTrack().bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000000 000250 00002 00067 00250 00070 G3",
                  "NOOF 0000250 000250 00002 00067", head("00250"), kEnd}});
    c.push_back({"unmatched_note_off_ignored",
                 SmfBuilder(0, 500)
                     .noteOff(10, 1, 60)
                     .noteOn(0, 1, 60, 90)
                     .noteOff(20, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000010 000030 00001 00060 00020 00090 C3",
                  "NOOF 0000030 000030 00001 00060", head("00030"), kEnd}});
    // Sounding notes do not carry over to the next track: the note-off there finds nothing to
    // close, so neither NOTE nor NOOF is written and the latest time stays 0.
    c.push_back({"note_sounding_at_track_end_dropped",
                 SmfBuilder(1, 500)
                     .track()
                     .noteOn(0, 1, 60, 100)
                     .endOfTrack(100)
                     .track()
                     .noteOff(200, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {head("00000"), kEnd}});
    // The octave is key / 12 - 2 in whole numbers: key 0 is C-2, key 61 is C#3 and key 127 is G8.
    c.push_back(
        {"note_names",
         SmfBuilder(0, 500)
             .noteOn(0, 16, 0, 1)
             .noteOff(1, 16, 0)
             .noteOn(0, 16, 61, 2)
             .noteOff(1, 16, 61)
             .noteOn(0, 16, 69, 3)
             .noteOff(1, 16, 69)
             .noteOn(0, 16, 127, 127)
             .noteOff(1, 16, 127)
             .endOfTrack()
             .bytes(),
         ReadCode::Ok,
         "",
         {"NOTE 0000000 000001 00016 00000 00001 00001 C-2", "NOOF 0000001 000001 00016 00000",
          "NOTE 0000001 000002 00016 00061 00001 00002 C#3", "NOOF 0000002 000002 00016 00061",
          "NOTE 0000002 000003 00016 00069 00001 00003 A3", "NOOF 0000003 000003 00016 00069",
          "NOTE 0000003 000004 00016 00127 00001 00127 G8", "NOOF 0000004 000004 00016 00127",
          head("00004"), kEnd}});
    // 0x64 is a delta time of 100, and the two data bytes after it reuse status 0x90. Their
    // velocity of 0 makes them a note-off.
    c.push_back({"running_status_after_channel_message",
                 SmfBuilder(0, 500).raw({0x00, 0x90, 60, 100, 0x64, 60, 0}).endOfTrack().bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000000 000100 00001 00060 00100 00100 C3",
                  "NOOF 0000100 000100 00001 00060", head("00100"), kEnd}});
    // A meta event cancels running status, so data byte 60 has no status to rely on. Header and
    // track header take 22 bytes, the text event 6 and the delta 1, which puts that byte at offset
    // 29, hex 1D.
    c.push_back(
        {"running_status_after_meta_fails",
         SmfBuilder(0, 500).meta(0, 0x01, "ab").raw({0x00, 60, 100}).endOfTrack().bytes(),
         ReadCode::RunningStatusError,
         "Midifile corrupt, running status error. \r\n    Events processed until loc hex: 1D",
         {"TEXT 0000000 000000 ab"}});
    // The bytes after 0xF0 are passed over up to 0xF7, with no length field. Reading 0x90 0x3C as
    // a length would give 2108 and run past the end of the file.
    c.push_back({"sysex_skipped",
                 SmfBuilder(0, 500)
                     .raw({0x00, 0xF0, 0x90, 0x3C, 0x64, 0xF7})
                     .noteOn(0, 1, 60, 100)
                     .noteOff(10, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000000 000010 00001 00060 00010 00100 C3",
                  "NOOF 0000010 000010 00001 00060", head("00010"), kEnd}});
    c.push_back({"unknown_meta_of_200_bytes_skipped",
                 SmfBuilder(0, 500)
                     .meta(0, 0x7F, std::string(200, 'x'))
                     .noteOn(0, 1, 60, 100)
                     .noteOff(10, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"NOTE 0000000 000010 00001 00060 00010 00100 C3",
                  "NOOF 0000010 000010 00001 00060", head("00010"), kEnd}});
    // Tempo takes three data bytes and key signature two, whatever length is declared. Obeying the
    // lengths 0 and 7 would put the reader out of step with the events that follow.
    c.push_back({"fixed_size_meta_ignores_its_length",
                 SmfBuilder(0, 500)
                     .raw({0x00, 0xFF, 0x51, 0x00, 0x03, 0xD0, 0x90}) // 250,000 µs, length 0
                     .raw({0x00, 0xFF, 0x59, 0x07, 0x02, 0x01})       // key signature, length 7
                     .noteOn(0, 1, 60, 100)
                     .noteOff(10, 1, 60)
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEMP 0000000 000000 0250000", "KEYS 0000000 000000 00002 00001",
                  "NOTE 0000000 000010 00001 00060 00005 00100 C3",
                  "NOOF 0000005 000010 00001 00060", head("00005"), kEnd}});
    // Each CR and each LF in a text becomes a space, so the text stays on one line. The pair after
    // "a" leaves two spaces and the final LF leaves one.
    c.push_back({"line_breaks_in_a_text_cannot_forge_records",
                 SmfBuilder(0, 500)
                     .meta(0, 0x01, "a\r\nNOTE 0000000 000000 00001 00060 00500 00100 C3\n")
                     .endOfTrack()
                     .bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEXT 0000000 000000 a  NOTE 0000000 000000 00001 00060 00500 00100 C3 ",
                  head("00000"), kEnd}});
    c.push_back({"text_across_blocks",
                 SmfBuilder(0, 500).meta(0, 0x01, std::string(2500, 't')).endOfTrack().bytes(),
                 ReadCode::Ok,
                 "",
                 {"TEXT 0000000 000000 " + std::string(2500, 't'), head("00000"), kEnd}});
    // The duration column keeps the last five digits, 23456, and HEAD shortens the end time the
    // same way. The seven-digit time and six-digit tick columns still hold 123456 whole.
    c.push_back(
        {"duration_of_six_digits_keeps_five",
         SmfBuilder(0, 500).noteOn(0, 1, 60, 100).noteOff(123456, 1, 60).endOfTrack().bytes(),
         ReadCode::Ok,
         "",
         {"NOTE 0000000 123456 00001 00060 23456 00100 C3", "NOOF 0123456 123456 00001 00060",
          head("23456"), kEnd}});
    // Far beyond its range a column no longer shows its last digits: 1,234,567 in five digits
    // gives 33456, not 34567. The six-digit tick column still gives the last six, 234567.
    c.push_back(
        {"fields_from_nine_times_their_range",
         SmfBuilder(0, 500).noteOn(0, 1, 60, 100).noteOff(1234567, 1, 60).endOfTrack().bytes(),
         ReadCode::Ok,
         "",
         {"NOTE 0000000 234567 00001 00060 33456 00100 C3", "NOOF 1234567 234567 00001 00060",
          head("33456"), kEnd}});
    c.push_back(every_record());
    // These two cases sit on either side of the limit: 998 changes are accepted and 999 are
    // refused. With a delta of 0 the second one also shows that changes at the same tick are
    // counted separately.
    c.push_back(tempo_changes(0, 998, 1));
    c.push_back(tempo_changes(1, 999, 0));

    // Failures.
    c.push_back(
        {"empty_file", "", ReadCode::NoMThd, "Midifile corrupt: header MThd not in file.", {}});
    c.push_back({"not_a_midi_file",
                 "RIFF\x10\0\0\0WAVEfmt ",
                 ReadCode::NoMThd,
                 "Midifile corrupt: header MThd not in file.",
                 {}});
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    c.push_back({"header_cut_short",
                 std::string("MThd\0\0\0\x06\0", 9),
                 ReadCode::UnexpectedEof,
                 kEof + "0",
                 {}});
    // The location is that of the last event begun, not the end of the file: 22 bytes of headers,
    // 4 for the note-on and 2 for the delta of 500 make 28, hex 1C.
    c.push_back(
        {"missing_end_of_track",
         SmfBuilder(0, 500).noteOn(0, 1, 60, 100).noteOff(500, 1, 60).bytes(),
         ReadCode::UnexpectedEof,
         kEof + "1C",
         {"NOTE 0000000 000500 00001 00060 00500 00100 C3", "NOOF 0000500 000500 00001 00060"}});
    // Four bytes in a row with the high bit set exceed the longest delta time the format allows.
    // The location stays at the note-on, 22 + 1 = 23, hex 17. The open note leaves no line, since
    // NOTE is written only when a note ends.
    c.push_back(
        {"delta_time_of_five_bytes",
         SmfBuilder(0, 500).noteOn(0, 1, 60, 100).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x00}).bytes(),
         ReadCode::BadDeltaTime,
         "Midifile corrupt, deltatime invalid format.\r\n    Events processed until loc hex: 17",
         {}});
    c.push_back({"second_track_without_MTrk",
                 replace_last(SmfBuilder(1, 500)
                                  .track()
                                  .meta(0, 0x03, "Piano")
                                  .endOfTrack()
                                  .track()
                                  .noteOn(0, 1, 60, 100)
                                  .noteOff(10, 1, 60)
                                  .endOfTrack()
                                  .bytes(),
                              "MTrk", "MTrx"),
                 ReadCode::NoMTrk,
                 "Midifile corrupt, header MTrk not in file.",
                 {"TNAM 0000000 000000 Piano"}});
    c.push_back({"fewer_tracks_than_declared",
                 SmfBuilder(0, 500).declaredTracks(2).meta(0, 0x06, "m").endOfTrack().bytes(),
                 ReadCode::NoMTrk,
                 "Midifile corrupt, header MTrk not in file.",
                 {"MARK 0000000 000000 m"}});
    // A division with its high bit set counts SMPTE frames instead of ticks per quarter, so the
    // tempo arithmetic does not apply. The file is refused before any record is written.
    c.push_back(
        {"smpte_division_refused",
         SmfBuilder(0, 0xE728).noteOn(0, 1, 60, 100).noteOff(10, 1, 60).endOfTrack().bytes(),
         ReadCode::UnsupportedDivision,
         "Midifile not supported, SMPTE time division.",
         {}});
    c.push_back({"division_0_refused",
                 SmfBuilder(0, 0).noteOn(0, 1, 60, 100).noteOff(10, 1, 60).endOfTrack().bytes(),
                 ReadCode::UnsupportedDivision,
                 "Midifile corrupt, time division 0.",
                 {}});
    return c;
}

class ListingCase : public testing::TestWithParam<Case> {};

TEST_P(ListingCase, WholeListingAndStatus) {
    const Case& c = GetParam();
    // The source gives the file whole, then in small pieces: the listing must not change.
    for (std::size_t piece : {std::size_t(1) << 20, std::size_t(7)}) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        const Listing l = read_bytes(c.file, piece);
        EXPECT_EQ(l.status.code_lecture, c.code);
        EXPECT_EQ(l.status.message_lecture, c.message);
        EXPECT_EQ(l.lines, c.lines);
        // Holds for files of any size, so a reader that loaded a long file in one request would
        // fail here.
        EXPECT_LE(l.largest_read, 1100u);
    }
}

// GoogleTest needs parameter names that are unique and made of letters, digits and underscores, so
// a new case must follow that too.
INSTANTIATE_TEST_SUITE_P(MidiReader, ListingCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return i.param.name; });

// Files on disk, in a fresh folder per test.
class LectureMidiFile : public testing::Test {
protected:
    // The listing already has text before each test, so a test can tell a replaced or emptied file
    // from one left alone.
    void SetUp() override {
        dir_ = folder_.path();
        listing_ = (dir_ / "midid.dat").string();
        std::ofstream(listing_, std::ios::binary) << "old listing\r\n";
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempFolder folder_;
    fs::path dir_;
    std::string listing_;
};

TEST_F(LectureMidiFile, ReplacesTheListingAndReportsProgressPerBlock) {
    const std::string midi = (dir_ / "air.mid").string();
    const std::string bytes = SmfBuilder(0, 500)
                                  .meta(0, 0x01, std::string(2400, 'a'))
                                  .noteOn(0, 1, 60, 100)
                                  .noteOff(40, 1, 60)
                                  .endOfTrack()
                                  .bytes();
    // The size must lie in this range for exactly three blocks: below it the second fetch would be
    // cut short, and above it a fourth block would add a value.
    ASSERT_GT(bytes.size(), 2100u);
    ASSERT_LT(bytes.size(), 3000u);
    std::ofstream(midi, std::ios::binary) << bytes;

    long long maximum = -1;
    std::vector<long long> values;
    const ReaderProgress progress{[&](long long m) { maximum = m; },
                                  [&](long long v) { values.push_back(v); }};
    const ReadStatus s = lecture_midi(midi, listing_, progress);

    EXPECT_EQ(s.code_lecture, ReadCode::Ok);
    EXPECT_EQ(s.message_lecture, "");
    const long long size = static_cast<long long>(bytes.size());
    // Each progress value is the end of the block's fetch plus 1: 0 + 1100 + 1, then 1000 + 1100 +
    // 1, then the file size plus 1. The maximum is set 100 above that last value.
    EXPECT_EQ(maximum, size + 101);
    // Blocks start every 1,000 bytes and fetch up to 1,100.
    EXPECT_EQ(values, (std::vector<long long>{1101, 2101, size + 1}));
    EXPECT_EQ(contents(listing_), "TEXT 0000000 000000 " + std::string(2400, 'a') + "\r\n" +
                                      "NOTE 0000000 000040 00001 00060 00040 00100 C3\r\n"
                                      "NOOF 0000040 000040 00001 00060\r\n"
                                      "HEAD ##10000  " +
                                      midi +
                                      " 00040\r\n"
                                      "ENDF 9999999\r\n");
}

// The old listing is emptied even though there is nothing to read, so records of an earlier file
// cannot be taken for those of the missing one.
TEST_F(LectureMidiFile, MissingMidiFileLeavesAnEmptyListing) {
    const std::string midi = (dir_ / "absent.mid").string();
    const ReadStatus s = lecture_midi(midi, listing_);
    EXPECT_EQ(s.code_lecture, ReadCode::CannotOpen);
    EXPECT_EQ(s.message_lecture, "Impossible d'ouvrir le fichier Midi " + midi);
    EXPECT_TRUE(fs::exists(listing_));
    EXPECT_EQ(contents(listing_), "");
}

// The MIDI file is valid, so the error can come only from the listing, whose parent folder does
// not exist and is not created by the reader.
TEST_F(LectureMidiFile, ListingThatCannotBeCreated) {
    const std::string midi = (dir_ / "air.mid").string();
    std::ofstream(midi, std::ios::binary) << SmfBuilder(0, 500).endOfTrack().bytes();
    const std::string listing = (dir_ / "no_folder" / "midid.dat").string();
    const ReadStatus s = lecture_midi(midi, listing);
    EXPECT_EQ(s.code_lecture, ReadCode::CannotWriteListing);
    EXPECT_EQ(s.message_lecture, "Impossible de créer le fichier " + listing);
}

} // namespace
