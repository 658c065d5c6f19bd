/*
 * Turns a Context into the bytes of a .sav and back. Writing first checks the free-text values for
 * line breaks, then appends the lines in the order the reader consumes them, so a change of layout
 * has to be made in both functions. Reading goes through Lines, a cursor that hands out one line
 * at a time, and stops at the first value that does not fit. The file does not store its track
 * count: the caller supplies n, and several checks serve to notice a file written for another
 * count.
 */
#include "run/context_file.h"

#include "app/numbers.h"
#include "config/set_file.h"
#include "run/run_messages.h"

#include <limits>
#include <string_view>

namespace grivo::run {

using score::is_context_code;
using score::kMaxTracks;
using score::state_from_code;
using score::Track;
using score::TrackState;

namespace {

constexpr const char* kCrLf = "\r\n";

// Either byte alone counts as a break, since a lone LF also ends a line for the reader.
bool holds_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A file name without folder, as the parameter file loader takes it from the program folder.
bool plain_file_name(std::string_view name) {
    // The explicit length 2 keeps the NUL byte in the search set; built from the literal alone,
    // the view would stop before it and only "/" would be refused.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Blanks then digits: an end step as the punch list writes it, or nothing.
bool end_step_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Nothing left after the blanks: the empty text passes, a text of blanks alone does not. So ""
    // and " 120" are accepted, while "  ", "12 " and "-5" are refused.
    if (i == text.size()) return i == 0;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// `out` is meaningful only when this returns true; a number outside the range may already have
// been stored in it.
bool whole_in(std::string_view text, long long lowest, long long highest, long long& out) {
    return strict_integer(text, out) && out >= lowest && out <= highest;
}

// The lines of a file, read in order; each refusal names the line it stopped at.
class Lines {
public:
    // Holds its own copy of the lines. The views given by next() point into that copy, so they
    // must not outlive this object; values to keep are copied into strings.
    explicit Lines(const std::string& octets) : lines_(config::split_lines(octets)) {}

    bool next(std::string_view& line, std::string& message) {
        if (at_ >= lines_.size()) {
            message = "Fichier de contexte incomplet : la ligne " +
                      plain(static_cast<long long>(at_) + 1) + " manque";
            return false;
        }
        line = lines_[at_++];
        return true;
    }
    // at_ has already moved past the line just read, so this index is also that line's number
    // counted from 1, as the messages quote it.
    std::size_t number() const { return at_; } // of the line read last
    std::size_t count() const { return lines_.size(); }

private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
};

std::string unexpected(const Lines& lines, std::string_view text, const char* expected) {
    return "Fichier de contexte non conforme : ligne " +
           plain(static_cast<long long>(lines.number())) + " « " + apercu(text) + " » au lieu " +
           expected;
}

// For lines whose place depends on the track count: a wrong n is the likely cause of the misfit,
// so the message mentions it.
std::string mismatch(const Lines& lines, std::string_view text, const char* expected, int n) {
    return unexpected(lines, text, expected) +
           " (fichier écrit pour un autre nombre de notes que " + plain(n) + " ?)";
}

bool param_name(Lines& lines, std::string& out, std::string& message) {
    std::string_view line;
    if (!lines.next(line, message)) return false;
    if (!plain_file_name(line)) {
        message = unexpected(lines, line, "d'un nom de fichier de paramètres");
        return false;
    }
    out = std::string(line);
    return true;
}

} // namespace

ContextText texte_contexte(const Context& c) {
    // Views into c, gathered so that the texts are checked before anything is written: a refusal
    // leaves octets empty instead of half filled. A new text field of Context belongs in this list
    // too.
    std::vector<std::string_view> values = {c.fichier_param, c.position_y, c.fichier_midi};
    for (const Track& t : c.pistes)
        values.push_back(t.fin_note);
    for (const std::string& f : c.Liste_fichiers)
        values.push_back(f);
    ContextText out;
    for (std::string_view v : values)
        if (holds_line_break(v)) {
            out.message = "Contexte non sauvegardé : un nom de fichier contient un saut de ligne "
                          "(« " +
                          apercu(v) + " »)";
            return out;
        }

    std::string& s = out.octets;
    const auto line = [&s](std::string_view text) { (s += text) += kCrLf; };
    line(c.fichier_param);
    line(c.position_y);
    line(plain(c.nb_perforations));
    for (const Track& t : c.pistes) {
        line(context_code(t.etat));
        line(t.fin_note);
    }
    line(c.fichier_midi);
    line(with_sign_space(c.index_fichier));
    line(with_sign_space(c.fichiers_restants));
    for (const std::string& f : c.Liste_fichiers)
        line(f);
    s += kCrLf;
    out.ok = true;
    return out;
}

ContextRead lecture_contexte(const std::string& octets, int n) {
    ContextRead r;
    if (n < 0 || n > kMaxTracks) {
        r.message = "Nombre de notes du fichier de paramètres non valide : " + plain(n);
        return r;
    }
    Lines lines(octets);
    Context c;
    std::string_view line;
    long long v = 0;
    constexpr long long kInt32Max = std::numeric_limits<std::int32_t>::max();
    constexpr long long kInt16Max = std::numeric_limits<std::int16_t>::max();

    if (!param_name(lines, c.fichier_param, r.message)) return r;
    if (!lines.next(line, r.message)) return r;
    if (!whole_in(line, std::numeric_limits<std::int32_t>::min(), kInt32Max, v)) {
        r.message = unexpected(lines, line, "de la position du carton (nombre entier)");
        return r;
    }
    // The number is only validated; the text itself is kept, as Context stores the position the
    // way it was displayed. Negative positions pass.
    c.position_y = std::string(line);
    if (!lines.next(line, r.message)) return r;
    if (!whole_in(line, 0, kInt32Max, v)) {
        r.message = unexpected(lines, line, "du nombre de perforations (nombre entier)");
        return r;
    }
    c.nb_perforations = static_cast<std::int32_t>(v);

    for (int i = 1; i <= n; ++i) {
        if (!lines.next(line, r.message)) return r;
        if (!is_context_code(line)) {
            r.message = mismatch(lines, line, "d'un état de piste (15, 12, 13 ou ndef)", n);
            return r;
        }
        Track t{state_from_code(line), {}};
        if (!lines.next(line, r.message)) return r;
        if (!end_step_text(line)) {
            r.message = mismatch(lines, line, "d'une fin de note", n);
            return r;
        }
        // A held note is punched until its end: without it the resume could not tell when.
        if (t.etat == TrackState::Tenue && line.empty()) {
            r.message =
                unexpected(lines, line, "de la fin de la note tenue sur la piste") + " " + plain(i);
            return r;
        }
        t.fin_note = std::string(line);
        c.pistes.push_back(std::move(t));
    }

    if (!lines.next(line, r.message)) return r;
    if (line.empty() || is_context_code(line) || strict_integer(line, v)) {
        r.message = mismatch(lines, line, "du chemin du fichier Midi", n);
        return r;
    }
    c.fichier_midi = std::string(line);
    if (!lines.next(line, r.message)) return r;
    if (!whole_in(line, 0, kInt16Max, v)) {
        r.message = mismatch(lines, line, "de l'index du fichier (nombre entier)", n);
        return r;
    }
    c.index_fichier = static_cast<std::int16_t>(v);
    if (!lines.next(line, r.message)) return r;
    if (!whole_in(line, 0, kInt16Max, v)) {
        r.message = mismatch(lines, line, "du nombre de fichiers restants (nombre entier)", n);
        return r;
    }
    c.fichiers_restants = static_cast<std::int32_t>(v);

    // The list holds the files up to the index plus those remaining: index 1 and 2 remaining ask
    // for 3 entries. Both were limited to 16 bits above, so the sum cannot overflow.
    const long long expected = c.index_fichier + static_cast<long long>(c.fichiers_restants);
    for (long long j = 0; j < expected; ++j) {
        // Testing the count first keeps next() from writing its own message about a missing line;
        // the refusal gives the expected and found numbers instead. An empty line also ends the
        // list, so the file's closing blank line is not taken for an entry.
        const bool present = lines.number() < lines.count() && lines.next(line, r.message);
        if (!present || line.empty()) {
            r.message = "Fichier de contexte incomplet : " + plain(expected) +
                        " fichiers Midi attendus, " + plain(j) + " trouvés";
            return r;
        }
        c.Liste_fichiers.emplace_back(line);
    }
    // The result receives the context only here, so a refused read returns an empty one rather
    // than the part read so far.
    r.context = std::move(c);
    r.ok = true;
    return r;
}

// Uses the same check as the full read, so both accept and refuse the same first line.
ContextParamName lecture_fichier_param(const std::string& octets) {
    ContextParamName r;
    Lines lines(octets);
    r.ok = param_name(lines, r.fichier_param, r.message);
    return r;
}

} // namespace grivo::run
