/*
 * Turns an image of a cardboard book into openings, notes and doubtful holes. The image is turned
 * so that the book starts at the top, then straightened, and the cardboard and its holes are found
 * in that upright view. Later stages may replace the view to undo a slant, a photo's projection or
 * a bowed fold; view, cardboard and holes then change together, because each is measured in the
 * one before. Only when the view is final are places in millimetres turned into punch steps, and
 * points mapped back to the pixels of the stored image for drawing.
 */
#include "vision/reading.h"

#include "vision/book_steps.h"
#include "vision/camera_view.h"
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

// French takes the singular for 0 as well as for 1: "0 trou", "1 trou", "2 trous".
std::string counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

// The millimetres must be those seen in the upright view, before any correction for a bow, since
// Across maps them to its pixels. Columns may run against the millimetres, so left and right are
// sorted after the mapping.
std::array<ImagePoint, 4> corners(const Upright& u, const Across& A, double x_mm, double w_mm,
                                  double y0_mm, double y1_mm) {
    const double xa = A.column(x_mm - w_mm / 2), xb = A.column(x_mm + w_mm / 2);
    const double l = std::min(xa, xb), r = std::max(xa, xb);
    const double t = A.row(y0_mm), b = A.row(y1_mm);
    return {u.source(l, t), u.source(r, t), u.source(r, b), u.source(l, b)};
}

// The openings found, their places along the book set right by `bow` when there is one.
std::vector<MeasuredOpening> measured_of(const HoleFinding& f, const Bow* bow = nullptr) {
    std::vector<MeasuredOpening> measured;
    // A width that is not known is passed on as 0.
    for (const Shape& s : f.openings)
        measured.push_back({s.track, bow ? bow->true_mm(s.y0_mm) : s.y0_mm,
                            bow ? bow->true_mm(s.y1_mm) : s.y1_mm, s.width_known ? s.w_mm : 0.0,
                            s.cut});
    return measured;
}

} // namespace

// The match is exact, case included; on false, `out` keeps the value it had.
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

// The same words as sens_from accepts, so a value written by one is read back by the other; a new
// Sens has to be added to both.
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

// The settings are checked before the file is opened, so bad settings are reported as such even
// when the image is unreadable too.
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
    // Checked here as well, because this overload can be called directly with a decoded image.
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
        // Only an edge found and straight along more than half its length has a say in the mean
        // slope.
        for (const Side* s : {&card.left, &card.right})
            if (s->found && s->straight > 0.5) {
                slope += s->slope;
                ++n;
            }
        // Stops when the slant left moves an edge by less than one pixel over the cardboard.
        // Slopes of 0.002 and 0.004 over 3000 rows average 0.003, or 9 pixels, so the angle grows
        // by about 0.17 degrees and another round follows. The test of n comes first and guards
        // the division.
        if (n == 0 || std::abs(slope / n) * (card.bottom - card.top) < 1) break;
        angle += std::atan(slope / n) * 180 / kPi;
        // Starts again from `turned` with the whole angle, so that successive rounds do not
        // resample an image already resampled.
        u = straighten(turned, to_source, angle);
        card = find_cardboard(u, in);
    }
    // Edges that converge, or that no single slant makes upright: a photo's projection. An
    // edge not straight may be one that leans otherwise than the other: the photo's framing is
    // taken when it finds both straight, or the less straight much straighter.
    bool photo = false;
    // False as well when no cardboard was found, so the photo's framing also gets its chance on an
    // image where the flat search failed.
    const bool both_straight = card.ok() && trusted(card.left) && trusted(card.right);
    if (!both_straight || edges_converge(card)) {
        std::optional<Framed> f = frame_photo(turned, to_source, u, in);
        auto straightest = [](const Cardboard& c) {
            return std::min(c.left.straight, c.right.straight);
        };
        // The flat finding wins only if it is usable, its edges do not converge, and the framing
        // is neither straight on both sides nor clearly better. With a worst edge of 0.5 in the
        // flat view, a framing whose worst is 0.65 is dropped and one at 0.75 is kept.
        if (f && card.ok() && !edges_converge(card) &&
            !(trusted(f->card.left) && trusted(f->card.right)) &&
            !(straightest(f->card) > straightest(card) + 0.2))
            f.reset();
        if (f) {
            u = std::move(f->u);
            card = std::move(f->card);
            angle = u.angle_deg;
            photo = true;
        }
    }
    if (!card.ok()) {
        r.echec = Echec::Carton;
        r.refus = card.refus;
        return r;
    }
    // Pixels per millimetre times 25.4 give pixels per inch: 3.5 makes 88.9 and is refused, 3.6
    // makes 91.4 and passes.
    const double least_dpi = least_scale(u, card, card.scale) * 25.4;
    if (least_dpi < kLeastDpi) {
        r.echec = Echec::Image;
        r.refus = "Image trop peu définie : environ " + std::to_string(std::lround(least_dpi)) +
                  " points par pouce sur le carton, il en faut au moins 100";
        return r;
    }

    HoleFinding f = find_holes(u, card, in);
    // Tracks closer together on one side: the camera looked from that side. The image is seen
    // again with the tracks evenly spaced (twice at most: the first bend read on tracks that
    // were not yet in their places).
    for (int round = 0; round < 2 && across_bend_mm(f.bend.c, in.width_mm) > 0.1; ++round) {
        const Reframe e =
            tracks_even(u.grey.size(), f.bend.a, f.bend.b, f.bend.c, in.width_mm, card.middle());
        // The two matrices lead from the new view to the present one and on to `turned`, so the
        // pixels are taken from `turned` and not from a view already warped.
        Upright even = warped(turned, to_source, u.to_turned * e.to_old, e.size);
        Cardboard again = find_cardboard(even, in);
        // If the cardboard is lost in the new view, the former view, cardboard and holes stay,
        // still matching one another.
        if (!again.ok()) break;
        u = std::move(even);
        card = std::move(again);
        f = find_holes(u, card, in);
        // Makes the correction of the rows below run too, even for an image that had passed for a
        // flat scan.
        photo = true;
    }
    // What the projection leaves along the book: the rows seen again at their true places.
    if (photo) {
        // Measured without a bow, which is looked for only after this.
        const RowFit rows = photo_rows(measured_of(f), in);
        const Reframe e = rows_true(u.grey.size(), f.across, rows.stretch, rows.shear);
        Upright even = warped(turned, to_source, u.to_turned * e.to_old, e.size);
        Cardboard again = find_cardboard(even, in);
        if (again.ok()) {
            u = std::move(even);
            card = std::move(again);
            f = find_holes(u, card, in);
        }
    }
    // A fold bowed towards the lens: the image seen again with the same width everywhere,
    // then the places along the book set right about the point beneath the lens (the places
    // in the image stay where they are seen).
    std::optional<Bow> along;
    if (std::optional<BowSeen> bow = bow_of(card)) {
        Upright even = spread_out(turned, u, bow->spreads(u.grey.rows), bow->about_column);
        Cardboard again = find_cardboard(even, in);
        if (again.ok()) {
            u = std::move(even);
            card = std::move(again);
            f = find_holes(u, card, in);
        }
        along = bow->along(f.across);
        // Rows divided by pixels per millimetre: the length of cardboard as seen, not yet
        // corrected.
        const double length = (card.bottom - card.top) / std::abs(f.across.b);
        // The openings go in uncorrected, because the correction depends on the very point being
        // sought. The bounds reach one length before the cardboard and one beyond it: -300 to 600
        // for 300 mm.
        along->about = bow_about(measured_of(f, nullptr), *along, in, -length, 2 * length);
    }
    // Points into `along`, which must not be reset or reassigned while `truth` is in use.
    const Bow* bowed = along ? &*along : nullptr;
    auto truth = [bowed](double y_mm) { return bowed ? bowed->true_mm(y_mm) : y_mm; };
    const Across& A = f.across;
    // One grid is fitted to all the openings before any is placed. It is built on corrected
    // places, so whatever is measured against it below must go through `truth` first.
    const StepGrid grid = step_grid(measured_of(f, bowed), in);
    for (const Shape& s : f.openings) {
        OpeningRead o;
        o.track = s.track;
        o.y0_mm = truth(s.y0_mm);
        o.y1_mm = truth(s.y1_mm);
        const StepSpan span = steps_of(o.y0_mm, o.y1_mm, grid, in);
        o.first = span.first;
        o.last = span.last;
        o.cut = s.cut;
        o.cut_start = s.cut_start;
        o.cut_end = s.cut_end;
        // The corners take the places as seen, unlike the steps above: corrected ones would draw
        // the outline beside the hole.
        o.corners = corners(u, A, s.x_mm, s.w_mm, s.y0_mm, s.y1_mm);
        r.openings.push_back(o);
    }
    // The order by track, then first step, is set before book_of receives the list; openings equal
    // in both keep the order in which they were found.
    std::stable_sort(r.openings.begin(), r.openings.end(),
                     [](const OpeningRead& a, const OpeningRead& b) {
                         return a.track != b.track ? a.track < b.track : a.first < b.first;
                     });
    for (const Shape& s : f.doubtful) {
        DoubtfulHole d;
        d.kind = s.doute;
        d.x_mm = s.x_mm;
        const double y0 = truth(s.y0_mm), y1 = truth(s.y1_mm);
        // Centre and extent come from the two corrected ends: 100 and 104 mm give a centre of 102
        // and an extent of 4.
        d.y_mm = (y0 + y1) / 2;
        d.w_mm = s.w_mm;
        d.h_mm = y1 - y0;
        d.track = s.track;
        const StepSpan span = steps_of(y0, y1, grid, in);
        d.first = span.first;
        d.last = span.last;
        d.corners = corners(u, A, s.x_mm, s.w_mm, s.y0_mm, s.y1_mm);
        r.doubtful.push_back(d);
    }
    // Doubtful holes are not passed on, so they add neither notes nor punches until someone
    // settles them.
    const BookOfOpenings book = book_of(r.openings, in);
    r.notes = book.notes;
    r.punches = book.punches;

    const double mid = card.middle();
    for (double y : f.folds_mm) {
        // The row uses the place as seen, to draw the fold where it shows; the place reported is
        // the corrected one.
        const double row = A.row(y);
        r.folds.push_back({truth(y), u.source(card.left.at(row, mid), row),
                           u.source(card.right.at(row, mid), row)});
    }
    auto edge = [&](const Side& s) {
        EdgeRead e;
        e.a = u.source(s.at(card.top, mid), card.top);
        e.b = u.source(s.at(card.bottom, mid), card.bottom);
        e.straight = s.straight;
        // An edge can be found and still count as torn: straight along 0.84 of its length it is,
        // along 0.85 it is not.
        e.torn = !s.found || s.straight < 0.85;
        return e;
    };
    r.left = edge(card.left);
    r.right = edge(card.right);
    for (std::size_t j = 0; j < in.x_mm.size(); ++j) {
        const double x = A.column(in.x_mm[j]);
        TrackLine t{static_cast<int>(j) + 1, u.source(x, card.top), u.source(x, card.bottom)};
        // A track without an entry, or whose range is empty, keeps the default 0 to -1, which
        // means shown nowhere.
        if (j < f.shown.size() && f.shown[j].second >= f.shown[j].first) {
            t.from_step = step_at(truth(f.shown[j].first), grid, in);
            t.to_step = step_at(truth(f.shown[j].second), grid, in);
        }
        r.tracks.push_back(t);
    }
    r.start_seen = card.start_seen;
    r.mirrored = f.mirrored;
    r.mirror_known = f.mirror_known;
    r.light_holes = f.light;
    r.angle_deg = angle;
    // The absolute value, since only the size of the scale along the book matters here, not its
    // sign.
    r.dpi = std::abs(A.b) * 25.4;
    r.length_mm = truth((card.bottom - card.top) / std::abs(A.b));
    // Needs length_mm, set just above and already corrected, to agree with the grid.
    r.end_step = step_at(r.length_mm, grid, in);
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
