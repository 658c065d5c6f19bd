/*
 * Turns the outcome of reading a MIDI file into words: the fault message, a French explanation of
 * it, and a number with a name for output streams. The functions keep no state and depend on their
 * arguments alone. In the two text functions an empty string means there is nothing to say here,
 * so a caller has to allow for it.
 */
#include "score/read_status_text.h"

#include <iterator>

namespace grivo::score {

namespace {

// Peels off the lowest digit first and puts each at the front, so 300 gives C, then 2C, then 12C.
// The loop would leave zero without a digit, hence the early "0", which negative values share.
std::string hex_upper(long long v) {
    static const char* kDigits = "0123456789ABCDEF";
    if (v <= 0) return "0";
    std::string s;
    for (; v > 0; v /= 16)
        s.insert(s.begin(), kDigits[v % 16]);
    return s;
}

} // namespace

std::string reading_fault_text(ReadCode code, long long location, unsigned division) {
    // Ends only the three faults met among the events; the other texts leave the location out.
    const std::string where = "\r\n    Events processed until loc hex: " + hex_upper(location);
    switch (code) {
    case ReadCode::UnexpectedEof:
        return "*** Midifile corrupt, unexpected EOF." + where;
    case ReadCode::BadDeltaTime:
        return "Midifile corrupt, deltatime invalid format." + where;
    case ReadCode::RunningStatusError:
        return "Midifile corrupt, running status error. " + where;
    case ReadCode::NoMThd:
        return "Midifile corrupt: header MThd not in file.";
    case ReadCode::NoMTrk:
        return "Midifile corrupt, header MTrk not in file.";
    case ReadCode::TooManyTempoChanges:
        return "More than 999 tempochanges. cannot continue processinf.";
    case ReadCode::UnsupportedDivision:
        // The division matters for this status alone: 0 gets its own wording, and any other value
        // is reported as SMPTE.
        return division == 0 ? "Midifile corrupt, time division 0."
                             : "Midifile not supported, SMPTE time division.";
    // Naming the statuses without a text, in place of a default label, lets a compiler that checks
    // enum switches point out a newly added one.
    case ReadCode::Ok:
    case ReadCode::CannotOpen:
    case ReadCode::CannotWriteListing:
        break;
    }
    return {};
}

std::string lecture_en_francais(ReadCode code, bool missing, const std::string& path) {
    switch (code) {
    case ReadCode::CannotOpen:
        return missing ? "Fichier Midi introuvable : " + path : std::string();
    case ReadCode::NoMThd:
        return "Ce fichier n'est pas un fichier Midi (en-tête MThd absent)";
    case ReadCode::UnexpectedEof:
        return "Fichier Midi tronqué : il s'arrête au milieu d'une piste";
    case ReadCode::BadDeltaTime:
        return "Fichier Midi abîmé : un délai entre deux évènements est illisible";
    case ReadCode::RunningStatusError:
        return "Fichier Midi abîmé : un évènement sans octet d'état";
    case ReadCode::NoMTrk:
        return "Fichier Midi abîmé : une piste sans son en-tête MTrk";
    case ReadCode::TooManyTempoChanges:
        return "Fichier Midi refusé : plus de 998 changements de tempo";
    case ReadCode::UnsupportedDivision:
        return "Fichier Midi non pris en charge : sa division du temps est en images SMPTE ou "
               "nulle";
    case ReadCode::Ok:
    case ReadCode::CannotWriteListing:
        break;
    }
    return {};
}

std::ostream& operator<<(std::ostream& os, ReadCode code) {
    // Indexed by the numeric value of the status, so the order here must stay that of the ReadCode
    // enumerators.
    static constexpr const char* kNames[] = {"Ok",
                                             "UnexpectedEof",
                                             "BadDeltaTime",
                                             "RunningStatusError",
                                             "CannotOpen",
                                             "NoMThd",
                                             "NoMTrk",
                                             "TooManyTempoChanges",
                                             "UnsupportedDivision",
                                             "CannotWriteListing"};
    const auto n = static_cast<int>(code);
    os << n;
    // A value outside the table prints as its bare number: 0 gives "0 (Ok)", 10 just "10".
    if (n >= 0 && n < static_cast<int>(std::size(kNames))) os << " (" << kNames[n] << ")";
    return os;
}

} // namespace grivo::score
