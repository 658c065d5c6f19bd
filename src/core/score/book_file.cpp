#include "score/book_file.h"

#include "app/numbers.h"
#include "score/arrangement.h"
#include "score/note_holes.h"
#include "score/smf_builder.h"
#include "score/tracks_and_channels.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace grivo::score {

namespace {

// One tick a millisecond: 500 ticks a quarter note at 500,000 µs a quarter note (the reader's
// start tempo, written all the same for other programs). The reader's times are then the ticks
// themselves, exactly.
constexpr int kDivision = 500;
constexpr std::uint32_t kTempo = 500000;
// The reader takes ticks below 9,999,999 in a track; the listing writes a duration in 5 digits.
constexpr long long kDernierTick = 9999998;
constexpr long long kPlusLongueNote = 99999;
// The channels a note may take: all but the drums'.
constexpr int kCanaux[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};
constexpr int kNbCanaux = 15;
// The text event: at most this many bytes, one line.
constexpr std::size_t kPlusLongTexte = 2000;

using Trous = std::vector<std::pair<long, long>>; // each hole's first and last step, as written

Trous trous_de(const NoteSpan& n, const NoteGeometry& g) {
    Trous t;
    span_holes(n, g, [&](double position, double end) {
        t.emplace_back(pas_ecrit(position), pas_ecrit(end));
        return true;
    });
    return t;
}

// Where a note lies in the file, in ms (ticks).
struct Place {
    long long debut = 0, fin = 0;
};

// Candidates from `from` outwards: from, from - 1, from + 1, from - 2 ... up to `radius` away.
template <typename Try> bool around(long long from, long long radius, Try attempt) {
    for (long long r = 0; r <= radius; ++r) {
        if (attempt(from - r)) return true;
        if (r > 0 && attempt(from + r)) return true;
    }
    return false;
}

// The start and end that give the note's holes again; nothing when no time nearby does.
std::optional<Place> placer(const BookNote& n, const NoteGeometry& g) {
    const Trous voulus = trous_de(n.span, g);
    const double F = static_cast<double>(premier_pas(n));
    const double L = static_cast<double>(dernier_pas(n));
    const double ms_par_pas = g.pas / g.speed;
    const auto essai = [&](long long s, long long l, Place& out) {
        if (s < 0 || l < 0 || l > kPlusLongueNote || s + l > kDernierTick) return false;
        const NoteSpan relu = note_span(static_cast<double>(s), static_cast<double>(l), g);
        if (trous_de(relu, g) != voulus) return false;
        out = {s, s + l};
        return true;
    };

    // Whole steps of length: the note's own, those next to it, those that end it at its last step.
    std::vector<double> longueurs;
    const double d_fin = std::round(L - F + g.p - g.f);
    for (double d : {n.span.d, n.span.d - 1, n.span.d + 1, d_fin, d_fin - 1, d_fin + 1})
        if (d >= 0 && std::find(longueurs.begin(), longueurs.end(), d) == longueurs.end())
            longueurs.push_back(d);

    // For a length, where the first punch may lie for both ends to round to their steps, on the
    // side of a step the bridge period needs (the bridges of a note whose step is a multiple
    // of the period depend on that side): the middle of it.
    const auto milieu = [&](double d) -> std::optional<double> {
        const double k = (d > g.p ? d - g.p : 0.0) + g.f; // from the first punch to the last
        double lo = std::max(F - 0.5, L - 0.5 - k), hi = std::min(F + 0.5, L + 0.5 - k);
        // Below the step or from it on, for the first punch and for the last.
        const auto side = [&](bool below, double at) {
            if (below)
                hi = std::min(hi, at);
            else
                lo = std::max(lo, at);
        };
        if (g.bridges && std::fmod(F, g.P) == 0) side(n.span.first < F, F);
        if (g.bridges && std::fmod(L, g.P) == 0) side(n.span.last < L, L - k);
        if (!(lo < hi)) return std::nullopt;
        return (lo + hi) / 2;
    };
    const auto debut_de = [&](double premier) {
        return std::llround(std::clamp((premier - g.h) * ms_par_pas, 0.0, 1.0e12));
    };

    // The start and the length in the middle of their steps.
    Place trouve;
    for (double d : longueurs)
        if (const std::optional<double> m = milieu(d))
            if (essai(debut_de(*m), std::llround((d + 0.5) * ms_par_pas), trouve)) return trouve;
    // Else the milliseconds around them (steps shorter than a few milliseconds): half a step
    // either way covers the first step's rounding.
    const auto rayon = static_cast<long long>(std::min(200.0, std::ceil(ms_par_pas / 2) + 2));
    const bool ok =
        around(debut_de(milieu(longueurs.front()).value_or(F)), rayon, [&](long long s) {
            for (double d : longueurs)
                if (around(std::llround((d + 0.5) * ms_par_pas), 1,
                           [&](long long l) { return essai(s, l, trouve); }))
                    return true;
            return false;
        });
    if (!ok) return std::nullopt;
    return trouve;
}

// A note as written: where, its pitch and velocity, and the slot (track copy and channel) that
// keeps it apart from the notes of its pitch it overlaps.
struct Ecrite {
    Place place;
    int note = 0, velocite = 100;
    std::size_t ordre = 0; // in the book
    int canal = 1;
};

// "Do 60", or "60" without a name.
std::string nom_de_note(const config::NoteNames& noms, int note) {
    const std::string& nom = noms[static_cast<std::size_t>(std::clamp(note, 0, 127))];
    return (nom.empty() ? std::string() : nom + " ") + std::to_string(note);
}

std::string nom_de_piste(const config::NoteNames& noms, int note, int piste) {
    return nom_de_note(noms, note) + " (piste " + std::to_string(piste) + ")";
}

// The events of one track: at one tick the notes that end, then those that begin and end there
// (each on, then off), then those that begin.
void ecrire_piste(SmfBuilder& b, const std::string& nom, std::vector<Ecrite> notes,
                  long long fin_du_morceau) {
    struct Evenement {
        long long tick;
        int phase; // 0 end, 1 a note without length, 2 start
        std::size_t ordre;
        bool on;
        const Ecrite* n;
    };
    std::vector<Evenement> ev;
    for (const Ecrite& n : notes) {
        if (n.place.fin == n.place.debut) {
            ev.push_back({n.place.debut, 1, n.ordre, true, &n});
            ev.push_back({n.place.debut, 1, n.ordre, false, &n});
        } else {
            ev.push_back({n.place.debut, 2, n.ordre, true, &n});
            ev.push_back({n.place.fin, 0, n.ordre, false, &n});
        }
    }
    std::stable_sort(ev.begin(), ev.end(), [](const Evenement& a, const Evenement& c) {
        return std::tie(a.tick, a.phase, a.ordre) < std::tie(c.tick, c.phase, c.ordre);
    });
    b.track().meta(0, 0x03, nom);
    long long now = 0;
    for (const Evenement& e : ev) {
        const auto delta = static_cast<std::uint32_t>(e.tick - now);
        if (e.on)
            b.noteOn(delta, e.n->canal, e.n->note, e.n->velocite);
        else
            b.noteOff(delta, e.n->canal, e.n->note, 0);
        now = e.tick;
    }
    b.endOfTrack(static_cast<std::uint32_t>(std::max(0LL, fin_du_morceau - now)));
}

// One line of text, at most kPlusLongTexte bytes.
std::string une_ligne(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (text.size() > kPlusLongTexte) text.resize(kPlusLongTexte);
    return text;
}

} // namespace

std::string description_du_livre(std::string_view instrument, const ConversionSettings& s,
                                 const ConversionChoices& choix) {
    std::string text = std::string(kTexteDuLivre) +
                       (instrument.empty() ? std::string("par défaut") : std::string(instrument)) +
                       ", vitesse " + plain_real(val(s.vitesse)) + " mm/s, choix : ";
    std::vector<std::string> faits;
    if (choix.transposition != 0)
        faits.push_back("transposition=" + std::string(choix.transposition > 0 ? "+" : "") +
                        std::to_string(choix.transposition));
    if (choix.chosen) faits.push_back("pistes=" + texte_des_parties(*choix.chosen));
    for (const auto& [cle, valeur] : cles_de_l_arrangement(choix.arrangement, true))
        faits.push_back(cle + "=" + valeur);
    if (faits.empty()) text += "aucun";
    for (std::size_t i = 0; i < faits.size(); ++i)
        text += (i ? " " : "") + faits[i];
    return une_ligne(text);
}

LivreMidi fichier_midi_du_livre(const std::vector<BookNote>& notes, const ConversionSettings& s,
                                char decimal_separator, const config::NoteNames& noms,
                                const std::string& description) {
    LivreMidi out;
    out.refus = refus_conversion(s, decimal_separator);
    if (!out.refus.empty()) return out;
    const NoteGeometry g = note_geometry(s, decimal_separator);
    const ContexteArrangement c = contexte_arrangement(s);
    const int hors_gamme = static_cast<int>(c.pistes.size()) + 1; // the group after the tracks

    // Each note in the group of its track (by pitch), placed.
    std::map<int, std::vector<Ecrite>> groupes;
    long fin_en_pas = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const BookNote& n = notes[i];
        if (!n.jouable) continue; // no entry in the plan either
        int piste = hors_gamme;
        for (std::size_t j = 0; j < c.pistes.size(); ++j) {
            if (c.pistes[j] != n.note) continue;
            if (piste != hors_gamme) {
                out.refus = "Fichier du carton impossible : les pistes " + std::to_string(piste) +
                            " et " + std::to_string(j + 1) + " jouent la même note (" +
                            nom_de_note(noms, n.note) + "), qu'un fichier Midi ne distingue pas";
                return out;
            }
            piste = static_cast<int>(j + 1);
        }
        const std::optional<Place> place = placer(n, g);
        if (!place) {
            out.refus = "Fichier du carton impossible : la note " + nom_de_note(noms, n.note) +
                        " du pas " + std::to_string(premier_pas(n)) + " au pas " +
                        std::to_string(dernier_pas(n)) +
                        " ne se place pas au pas près dans un fichier Midi";
            return out;
        }
        const int v = n.velocity < 1 ? 100 : std::min(n.velocity, 127);
        groupes[piste].push_back({*place, n.note, v, i});
        for (const auto& [first, last] : trous_de(n.span, g))
            fin_en_pas = std::max(fin_en_pas, last);
    }

    // Apart from the notes of their pitch they overlap: the first slot free at their start.
    std::map<std::pair<int, int>, std::vector<Ecrite>> pistes; // (group, copy)
    long long dernier = 0;
    for (auto& [groupe, ecrites] : groupes) {
        std::stable_sort(ecrites.begin(), ecrites.end(), [](const Ecrite& a, const Ecrite& b) {
            return std::tie(a.place.debut, a.place.fin, a.ordre) <
                   std::tie(b.place.debut, b.place.fin, b.ordre);
        });
        std::map<int, std::vector<long long>> libres; // by pitch: each slot's last end
        for (Ecrite& e : ecrites) {
            std::vector<long long>& fins = libres[e.note];
            std::size_t slot = 0;
            while (slot < fins.size() && fins[slot] > e.place.debut)
                ++slot;
            if (slot == fins.size()) fins.push_back(0);
            fins[slot] = e.place.fin;
            e.canal = kCanaux[slot % kNbCanaux];
            pistes[{groupe, static_cast<int>(slot / kNbCanaux)}].push_back(e);
            dernier = std::max(dernier, e.place.fin);
        }
    }

    // The end of the tune: the book's playing time, as the plan gives it.
    const double duree_pas_ms = g.pas * 1000 / val(s.vitesse);
    const long long fin_du_morceau =
        std::min(kDernierTick,
                 std::max(dernier, static_cast<long long>(
                                       int_floor(static_cast<double>(fin_en_pas) * duree_pas_ms))));
    SmfBuilder b(1, kDivision);
    b.track().meta(0, 0x01, une_ligne(description)).tempo(0, kTempo);
    b.endOfTrack(static_cast<std::uint32_t>(fin_du_morceau));
    for (auto& [cle, ecrites] : pistes) {
        const std::string nom = cle.first == hors_gamme
                                    ? std::string("Hors gamme")
                                    : nom_de_piste(noms, ecrites.front().note, cle.first);
        ecrire_piste(b, nom, std::move(ecrites), fin_du_morceau);
    }
    out.octets = b.bytes();
    return out;
}

} // namespace grivo::score
