/*
 * Carries an arrangement to and from text, and names what differs between two sets of choices.
 * cles_de_l_arrangement writes key and value pairs, leaving out options that are off, and
 * arrangement_des_cles reads them back through a lookup given by the caller, taking an absent key
 * as the default. Both sides share the key constants and the small list formats for percussion and
 * transpositions. Equality and the list of changes ignore values that no active option uses.
 */
#include "score/conversion_choices.h"

#include "app/numbers.h"
#include "score/tracks_and_channels.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace grivo::score {

namespace {

// These strings are both written and looked up, so renaming one makes values stored under the old
// key read as absent. A new key also belongs in toutes_les_cles_de_l_arrangement.
constexpr const char* kSansPercussion = "sans_percussion";
constexpr const char* kPercussion = "percussion";
constexpr const char* kTranspositions = "transpositions_parties";
constexpr const char* kReplier = "replier";
constexpr const char* kUnissons = "unissons";
constexpr const char* kSeparer = "separer";
constexpr const char* kElargir = "elargir_ponts";
constexpr const char* kPontMin = "pont_min_mm";
constexpr const char* kLargeurTouche = "largeur_touche_mm";

// A millimetre value written so that it reads back as the same double.
std::string exact_text(double v) {
    // The shortest exact form of a double takes at most 24 characters, so the buffer cannot run
    // out and the error code needs no test.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

bool exact_value(const std::string& text, double& out) {
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a finite number of zero or more; "3mm", "inf" and "-1" are refused.
    // `out` is written only on success, so a bad value leaves the default in place.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v) || v < 0)
        return false;
    out = v;
    return true;
}

// A whole number of at most `digits` digits with an optional sign, within lowest..highest.
bool whole(std::string_view t, int lowest, int highest, int& out) {
    const bool negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    long long v = 0;
    if (!digits_only(t, v, 4)) return false;
    v = negative ? -v : v;
    // The range is checked on the wide value, before it is narrowed to int.
    if (v < lowest || v > highest) return false;
    out = static_cast<int>(v);
    return true;
}

// Items of a comma-separated list, each "LEFT<sep>RIGHT".
template <typename Take> bool pairs_of(std::string_view text, char separator, Take take) {
    // An empty text is an error here, so callers skip empty values beforehand. A trailing comma is
    // one too: "36:4," leaves an empty last item without a separator.
    if (text.empty()) return false;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // Splits at the last separator of the item. Parsing stops at the first bad item, and what
        // was taken before it stays with the caller.
        const std::size_t at = item.rfind(separator);
        if (at == std::string_view::npos || !take(item.substr(0, at), item.substr(at + 1)))
            return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

std::string signed_text(int v) {
    return (v > 0 ? "+" : "") + std::to_string(v);
}

} // namespace

// The percussion map and the millimetre values are not looked at: without their options they have
// no effect.
bool Arrangement::aucun() const {
    return !sans_percussion && transpositions.empty() && !replier && !unissons && !separer &&
           !elargir;
}

bool Arrangement::operator==(const Arrangement& o) const {
    // Looking at this side alone is enough, because separer and elargir are themselves compared
    // below. Two arrangements with both options off are equal even if their bridge widths differ.
    const bool values = separer || elargir;
    return sans_percussion == o.sans_percussion &&
           (!sans_percussion || percussion == o.percussion) && transpositions == o.transpositions &&
           replier == o.replier && unissons == o.unissons && separer == o.separer &&
           elargir == o.elargir &&
           (!values || (pont_min_mm == o.pont_min_mm && largeur_touche_mm == o.largeur_touche_mm));
}

// Track 1, channel 10 up two semitones and track 3, channel 4 down an octave give
// "1:10=+2,3:4=-12".
std::string texte_des_transpositions(const std::vector<PartTransposition>& t) {
    std::string out;
    for (const PartTransposition& p : t)
        out += (out.empty() ? "" : ",") + std::to_string(p.part.track) + ":" +
               std::to_string(p.part.channel) + "=" + signed_text(p.demi_tons);
    return out;
}

bool transpositions_du_texte(std::string_view text, std::vector<PartTransposition>& out) {
    out.clear();
    return pairs_of(text, '=', [&](std::string_view part, std::string_view shift) {
        std::vector<TrackChannel> parts;
        PartTransposition p;
        // The left side must name exactly one part. A shift of 127 is the widest that can keep a
        // note within 0..127.
        if (!parties_du_texte(part, parts) || parts.size() != 1 ||
            !whole(shift, -127, 127, p.demi_tons))
            return false;
        p.part = parts.front();
        out.push_back(p);
        return true;
    });
}

// The map is ordered, so equal maps give equal texts, by note number: "36:4,38:7".
std::string texte_de_la_percussion(const std::map<int, int>& carte) {
    std::string out;
    for (const auto& [note, track] : carte)
        out += (out.empty() ? "" : ",") + std::to_string(note) + ":" + std::to_string(track);
    return out;
}

bool percussion_du_texte(std::string_view text, std::map<int, int>& out) {
    out.clear();
    return pairs_of(text, ':', [&](std::string_view note, std::string_view track) {
        int n = 0, j = 0;
        if (!whole(note, 0, 127, n) || !whole(track, 1, 63, j)) return false;
        // When a note is listed twice the later track wins: "36:4,36:5" puts note 36 on track 5.
        out[n] = j;
        return true;
    });
}

// With `valeurs` false, the percussion map and the widths are left out, but the transpositions are
// still written, having no flag of their own.
std::vector<std::pair<std::string, std::string>> cles_de_l_arrangement(const Arrangement& a,
                                                                       bool valeurs) {
    std::vector<std::pair<std::string, std::string>> out;
    const auto flag = [&](const char* key, bool on) {
        if (on) out.emplace_back(key, "1");
    };
    flag(kSansPercussion, a.sans_percussion);
    if (valeurs && a.sans_percussion && !a.percussion.empty())
        out.emplace_back(kPercussion, texte_de_la_percussion(a.percussion));
    if (!a.transpositions.empty())
        out.emplace_back(kTranspositions, texte_des_transpositions(a.transpositions));
    flag(kReplier, a.replier);
    flag(kUnissons, a.unissons);
    flag(kSeparer, a.separer);
    flag(kElargir, a.elargir);
    if (valeurs && (a.separer || a.elargir)) {
        out.emplace_back(kPontMin, exact_text(a.pont_min_mm));
        out.emplace_back(kLargeurTouche, exact_text(a.largeur_touche_mm));
    }
    return out;
}

// Lists even the keys that cles_de_l_arrangement omits for options that are off. The reference
// stays valid because the vector is static.
const std::vector<std::string>& toutes_les_cles_de_l_arrangement() {
    static const std::vector<std::string> keys = {kSansPercussion, kPercussion, kTranspositions,
                                                  kReplier,        kUnissons,   kSeparer,
                                                  kElargir,        kPontMin,    kLargeurTouche};
    return keys;
}

bool arrangement_des_cles(
    const std::function<std::optional<std::string>(const std::string&)>& value, Arrangement& out) {
    // Starting from the defaults means nothing of the caller's earlier arrangement survives. A bad
    // value sets ok to false but reading goes on, so `out` holds whatever could be read.
    out = Arrangement{};
    bool ok = true;
    const auto flag = [&](const char* key, bool& on) {
        const std::optional<std::string> v = value(key);
        if (!v || v->empty()) return;
        if (*v == "1")
            on = true;
        else if (*v != "0")
            ok = false;
    };
    flag(kSansPercussion, out.sans_percussion);
    flag(kReplier, out.replier);
    flag(kUnissons, out.unissons);
    flag(kSeparer, out.separer);
    flag(kElargir, out.elargir);
    // The parser stands left of `&& ok` so that it runs even after an earlier failure; swapped,
    // one bad key would leave the later ones unread.
    if (const auto v = value(kPercussion); v && !v->empty())
        ok = percussion_du_texte(*v, out.percussion) && ok;
    if (const auto v = value(kTranspositions); v && !v->empty())
        ok = transpositions_du_texte(*v, out.transpositions) && ok;
    if (const auto v = value(kPontMin); v && !v->empty())
        ok = exact_value(*v, out.pont_min_mm) && ok;
    if (const auto v = value(kLargeurTouche); v && !v->empty())
        ok = exact_value(*v, out.largeur_touche_mm) && ok;
    // One part moved once, in the order of the parts; no part moved by nothing.
    std::sort(
        out.transpositions.begin(), out.transpositions.end(),
        [](const PartTransposition& a, const PartTransposition& b) { return a.part < b.part; });
    // Finds a repeated part only because the sort has made equal parts neighbours.
    const auto same = std::adjacent_find(
        out.transpositions.begin(), out.transpositions.end(),
        [](const PartTransposition& a, const PartTransposition& b) { return a.part == b.part; });
    if (same != out.transpositions.end()) ok = false;
    // Zero shifts go only after the search for repeats, so "1:10=0,1:10=+2" is still reported as
    // bad.
    std::erase_if(out.transpositions, [](const PartTransposition& p) { return p.demi_tons == 0; });
    return ok;
}

std::vector<std::string> choix_changes(const ConversionChoices& avant,
                                       const ConversionChoices& apres) {
    std::vector<std::string> out;
    const Arrangement &a = avant.arrangement, &b = apres.arrangement;
    if (avant.chosen != apres.chosen) out.emplace_back("Pistes et canaux");
    if (avant.transposition != apres.transposition) out.emplace_back("Transposer");
    // A changed map counts only if percussion is removed in `apres`; otherwise it alters nothing.
    if (a.sans_percussion != b.sans_percussion ||
        (b.sans_percussion && a.percussion != b.percussion))
        out.emplace_back("Sans percussion");
    if (a.transpositions != b.transpositions) out.emplace_back("Transposer les parties");
    if (a.replier != b.replier) out.emplace_back("Replier les octaves");
    if (a.unissons != b.unissons) out.emplace_back("Joindre les unissons");
    // Width changes count only if `apres` has an option that uses them.
    const bool values = (b.separer || b.elargir) && (a.pont_min_mm != b.pont_min_mm ||
                                                     a.largeur_touche_mm != b.largeur_touche_mm);
    if (a.separer != b.separer || (b.separer && values))
        out.emplace_back("Séparer les notes répétées");
    // With both options on before and after, a bridge width going from 3 to 4 mm is listed once,
    // under the repeated notes; with elargir alone it is listed here.
    if (a.elargir != b.elargir || (b.elargir && !b.separer && values))
        out.emplace_back("Élargir les ponts");
    return out;
}

} // namespace grivo::score
