#include "vision/reading.h"

#include "vision/book_steps.h"
#include "vision/cardboard.h"
#include "vision/holes.h"
#include "vision/upright.h"

#include <algorithm>
#include <cmath>

namespace grivo::vision {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Below this the holes are too few pixels to be told from dust.
constexpr double kLeastDpi = 90;

std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

std::array<ImagePoint, 4> corners(const Upright& u, const Across& A, double x_mm, double w_mm,
                                  double y0_mm, double y1_mm) {
    const double xa = A.column(x_mm - w_mm / 2), xb = A.column(x_mm + w_mm / 2);
    const double l = std::min(xa, xb), r = std::max(xa, xb);
    const double t = A.row(y0_mm), b = A.row(y1_mm);
    return {u.source(l, t), u.source(r, t), u.source(r, b), u.source(l, b)};
}

} // namespace

bool sens_from(std::string_view text, Sens& out) {
    static const std::pair<const char*, Sens> names[] = {
        {"debut-en-haut", Sens::DebutEnHaut},
        {"debut-en-bas", Sens::DebutEnBas},
        {"debut-a-gauche", Sens::DebutAGauche},
        {"debut-a-droite", Sens::DebutADroite},
    };
    for (const auto& [name, s] : names)
        if (text == name) {
            out = s;
            return true;
        }
    return false;
}

const char* sens_text(Sens s) {
    switch (s) {
    case Sens::DebutEnHaut:
        return "debut-en-haut";
    case Sens::DebutEnBas:
        return "debut-en-bas";
    case Sens::DebutAGauche:
        return "debut-a-gauche";
    case Sens::DebutADroite:
        return "debut-a-droite";
    }
    return "";
}

const char* doute_text(Doute d) {
    switch (d) {
    case Doute::EntrePistes:
        return "trou entre deux pistes";
    case Doute::TropCourt:
        return "trou plus court que le poinçon";
    case Doute::TropEtroit:
        return "trou plus étroit que le poinçon";
    case Doute::Forme:
        return "forme qui n'est pas clairement un trou";
    case Doute::PisteSansNote:
        return "trou sur une piste sans note";
    }
    return "";
}

std::string Reading::counts_text() const {
    return counted(static_cast<long>(openings.size()), "ouverture lue", "ouvertures lues") + " (" +
           counted(punches, "trou", "trous") + "), " +
           counted(static_cast<long>(doubtful.size()), "douteuse", "douteuses");
}

Reading read_book(const std::string& path, const Instrument& instrument, Sens sens,
                  const ImageLimits& limits) {
    if (!instrument.ok()) {
        Reading r;
        r.echec = Echec::Reglages;
        r.refus = instrument.refus;
        return r;
    }
    return read_book(read_image_file(path, limits), instrument, sens);
}

Reading read_book(const DecodedImage& image, const Instrument& in, Sens sens) {
    Reading r;
    if (!in.ok()) {
        r.echec = Echec::Reglages;
        r.refus = in.refus;
        return r;
    }
    if (!image.ok()) {
        r.echec = Echec::Image;
        r.refus = image.refus;
        return r;
    }
    cv::Matx23d to_source;
    const cv::Mat turned = turn(image.grey, sens, to_source);
    double angle = slant_deg(turned);
    Upright u = straighten(turned, to_source, angle);
    Cardboard card = find_cardboard(u, in);
    // The edges, straight over the whole length, tell what slant is left better than the
    // projections did.
    for (int round = 0; round < 2 && card.ok(); ++round) {
        double slope = 0;
        int n = 0;
        for (const Side* s : {&card.left, &card.right})
            if (s->found && s->straight > 0.5) {
                slope += s->slope;
                ++n;
            }
        if (n == 0 || std::abs(slope / n) * (card.bottom - card.top) < 1) break;
        angle += std::atan(slope / n) * 180 / kPi;
        u = straighten(turned, to_source, angle);
        card = find_cardboard(u, in);
    }
    if (!card.ok()) {
        r.echec = Echec::Carton;
        r.refus = card.refus;
        return r;
    }
    if (card.scale * 25.4 < kLeastDpi) {
        r.echec = Echec::Image;
        r.refus = "Image trop peu définie : environ " +
                  std::to_string(std::lround(card.scale * 25.4)) +
                  " points par pouce sur le carton, il en faut au moins 100";
        return r;
    }

    const HoleFinding f = find_holes(u, card, in);
    const Across& A = f.across;
    std::vector<MeasuredOpening> measured;
    for (const Shape& s : f.openings)
        measured.push_back({s.track, s.y0_mm, s.y1_mm, s.width_known ? s.w_mm : 0.0, s.cut});
    const StepGrid grid = step_grid(measured, in);
    for (const Shape& s : f.openings) {
        OpeningRead o;
        o.track = s.track;
        const StepSpan span = steps_of(s.y0_mm, s.y1_mm, grid, in);
        o.first = span.first;
        o.last = span.last;
        o.y0_mm = s.y0_mm;
        o.y1_mm = s.y1_mm;
        o.cut = s.cut;
        o.corners = corners(u, A, s.x_mm, s.w_mm, s.y0_mm, s.y1_mm);
        r.openings.push_back(o);
    }
    std::stable_sort(r.openings.begin(), r.openings.end(),
                     [](const OpeningRead& a, const OpeningRead& b) {
                         return a.track != b.track ? a.track < b.track : a.first < b.first;
                     });
    for (const Shape& s : f.doubtful) {
        DoubtfulHole d;
        d.kind = s.doute;
        d.x_mm = s.x_mm;
        d.y_mm = (s.y0_mm + s.y1_mm) / 2;
        d.w_mm = s.w_mm;
        d.h_mm = s.y1_mm - s.y0_mm;
        d.track = s.track;
        const StepSpan span = steps_of(s.y0_mm, s.y1_mm, grid, in);
        d.first = span.first;
        d.last = span.last;
        d.corners = corners(u, A, s.x_mm, s.w_mm, s.y0_mm, s.y1_mm);
        r.doubtful.push_back(d);
    }
    const BookOfOpenings book = book_of(r.openings, in);
    r.notes = book.notes;
    r.punches = book.punches;

    const double mid = card.middle();
    for (double y : f.folds_mm) {
        const double row = A.row(y);
        r.folds.push_back(
            {y, u.source(card.left.at(row, mid), row), u.source(card.right.at(row, mid), row)});
    }
    auto edge = [&](const Side& s) {
        EdgeRead e;
        e.a = u.source(s.at(card.top, mid), card.top);
        e.b = u.source(s.at(card.bottom, mid), card.bottom);
        e.straight = s.straight;
        e.torn = !s.found || s.straight < 0.85;
        return e;
    };
    r.left = edge(card.left);
    r.right = edge(card.right);
    for (std::size_t j = 0; j < in.x_mm.size(); ++j) {
        const double x = A.column(in.x_mm[j]);
        r.tracks.push_back(
            {static_cast<int>(j) + 1, u.source(x, card.top), u.source(x, card.bottom)});
    }
    r.start_seen = card.start_seen;
    r.mirrored = f.mirrored;
    r.mirror_known = f.mirror_known;
    r.light_holes = f.light;
    r.angle_deg = angle;
    r.dpi = std::abs(A.b) * 25.4;
    r.length_mm = (card.bottom - card.top) / std::abs(A.b);
    r.remarks = f.remarks;
    if (r.left.torn || r.right.torn)
        r.remarks.push_back(std::string("Bord ") + (r.left.torn ? "gauche" : "droit") +
                            " du carton déchiré : les trous sont placés par l'autre bord et "
                            "les pistes");
    if (!r.mirror_known)
        r.remarks.push_back("La gamme est la même vue des deux bords : le carton est lu tel "
                            "que l'image le montre");
    return r;
}

} // namespace grivo::vision
