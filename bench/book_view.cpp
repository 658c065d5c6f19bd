// The book view on the largest book: a tune whose punch list holds about 30,000 entries (the
// list's limit is 32,767), converted with the default settings. Prints the time to make the
// book's geometry, the time to draw the view (the first picture, a screenful while scrolling
// down the whole book, the whole book zoomed out, a zoomed-in screenful), the time of a hole
// punched during a run, and the memory the geometry takes.
//
//   build/bench/book_view

#include "score/book_view.h"
#include "app/run_progress.h"
#include "score/book_canvas.h"
#include "score/book_model.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/score_import.h"
#include "score/smf_builder.h"
#include "window/form1.h"
#include "window_bench.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using SteadyClock = std::chrono::steady_clock;
using namespace grivo;

namespace {

double ms_since(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

long rss_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Draws the view's viewport into an image, as a paint event does.
double draw_ms(BookCanvas& c, QImage& into) {
    const auto start = SteadyClock::now();
    c.viewport()->render(&into);
    return ms_since(start);
}

} // namespace

int main(int argc, char** argv) {
    bench::offscreen();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const bench::LargestTuneFile file;
    const QTemporaryDir& dir = file.dir;
    const std::string& midi = file.midi;

    // The plan, as the window's conversion makes it.
    std::stringstream listing;
    const score::ReadStatus read = score::lecture_midi_into(midi, listing);
    score::ConversionInput in{score::default_conversion_settings(), midi, '.', read.code_lecture};
    const score::ConversionResult r = score::conversion(in, listing);
    if (r.status != score::PlanStatus::Ok) {
        std::fprintf(stderr, "book_view: %s\n", r.message.c_str());
        return 1;
    }

    Form1 f(dir.path().toStdString());
    // The window's own open: the plan shown is the one above.
    f.scoreImport->ouvre_fichier(midi);
    if (f.scoreImport->valeurs.PunchList.entries() != r.punch_list.entries()) {
        std::fprintf(stderr, "book_view: the window's plan differs\n");
        return 1;
    }

    const long before = rss_kib();
    auto start = SteadyClock::now();
    const score::BookGeometry& g = f.bookModel->geometrie();
    const double geometry_ms = ms_since(start);
    const long after = rss_kib();
    const std::size_t bytes =
        g.punches.size() * sizeof(score::Punch) + g.punches_by_track.size() * sizeof(std::size_t) +
        g.openings.size() * sizeof(score::Opening) + g.bridges.size() * sizeof(score::Bridge) +
        g.tracks.size() * sizeof(score::BookTrack) +
        g.hors_gamme.size() * sizeof(score::NoteHorsGamme);

    BookView& view = *f.Apercu_carton;
    view.resize(1280, 900);
    start = SteadyClock::now();
    view.ouvrir();
    BookCanvas& c = *view.Carton;
    QImage image(c.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    draw_ms(c, image);
    const double first_ms = ms_since(start);

    // A screenful at a time down the whole book, at the width of the window.
    QScrollBar* bar = c.verticalScrollBar();
    int frames = 0;
    double worst = 0;
    start = SteadyClock::now();
    for (int y = 0; y <= bar->maximum(); y += bar->pageStep()) {
        bar->setValue(y);
        worst = std::max(worst, draw_ms(c, image));
        ++frames;
    }
    const double scroll_ms = ms_since(start) / std::max(frames, 1);

    // The whole book in view.
    c.setEchelle(c.viewport()->height() / g.extent_mm, QPoint(0, 0));
    const double whole_ms = draw_ms(c, image);
    c.setEchelle(BookCanvas::kMaxScale, c.viewport()->rect().center());
    const double zoomed_ms = draw_ms(c, image);

    // A run: every punch told, as the run will tell it.
    emit f.progress->runStarted("grand.mid", 0, 1, 0, g.end_step);
    start = SteadyClock::now();
    for (const score::Punch& p : g.punches) {
        emit f.progress->headMoved(static_cast<int>(p.x_mm / g.x_step_mm), p.step);
        emit f.progress->holePunched(p.track, p.step, true);
    }
    const double per_hole_us = ms_since(start) * 1000 / std::max<std::size_t>(g.punches.size(), 1);
    const double run_frame_ms = draw_ms(c, image);

    std::printf("book_view: %zu entries, %zu punches, %zu openings, %zu bridges, %.2f m of "
                "cardboard\n",
                r.punch_list.size(), g.punches.size(), g.openings.size(), g.bridges.size(),
                g.length_mm / 1000);
    std::printf("  geometry made once:              %8.1f ms\n", geometry_ms);
    std::printf("  window opened, first picture:    %8.1f ms\n", first_ms);
    std::printf("  a screenful while scrolling:     %8.2f ms on average, %.2f ms at worst "
                "(%d screens of %dx%d)\n",
                scroll_ms, worst, frames, image.width(), image.height());
    std::printf("  the whole book in view:          %8.1f ms\n", whole_ms);
    std::printf("  zoomed in (%.0f px/mm):           %8.2f ms\n", BookCanvas::kMaxScale, zoomed_ms);
    std::printf("  a hole punched (model + follow): %8.1f us; picture during the run %.2f ms\n",
                per_hole_us, run_frame_ms);
    std::printf("  memory of the geometry:          %8.1f MiB (%.1f MiB resident more)\n",
                static_cast<double>(bytes) / (1 << 20), static_cast<double>(after - before) / 1024);
    return 0;
}
