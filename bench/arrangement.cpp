// The arrangement on the largest book: a tune whose punch list holds about 30,000 entries (the
// list's limit is 32,767), converted with the default settings. For each choice of the
// arrangement and for the automatic arrangement, prints the time to apply it from the book
// view (the notes already read: arranged, planned, the punch list shown, the book's geometry
// and checks made again, the view's lists filled and a screenful drawn) and the time of the
// conversion alone; then Ctrl+Z, the counts of every step in "Arranger", the table of
// transpositions with the octaves folded, and the arranged book saved as a book file
// ("Enregistrer le carton sous..."). Goal: under 50 ms on two cores, 16 ms (one frame) wanted.
//
//   taskset -c 0,1 build/bench/arrangement

#include "score/arrangement.h"
#include "app/run_progress.h"
#include "score/book_canvas.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/score_import.h"
#include "score/transposition.h"
#include "score/tune_choices.h"
#include "window/form1.h"
#include "window_bench.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using SteadyClock = std::chrono::steady_clock;
using namespace grivo;

namespace {

constexpr int kRuns = 9;

double ms_since(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// `text` and blanks to `width` characters (UTF-8: the accents count once).
std::string padded(const std::string& text, std::size_t width) {
    std::size_t chars = 0;
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80 ? 1 : 0;
    return text + std::string(width > chars ? width - chars : 0, ' ');
}

struct Timing {
    double median = 0, worst = 0;
};
Timing time_runs(const std::function<void()>& once) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = SteadyClock::now();
        once();
        ms.push_back(ms_since(start));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    bench::offscreen();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    bench::LargestBookWindow w;
    const QTemporaryDir& dir = w.dir;
    const std::string& midi = w.midi;
    Form1& f = w.f;
    BookView& view = w.view;
    BookCanvas& canvas = w.canvas;
    QImage& image = w.image;
    TuneChoices& choices = *f.tuneChoices;
    const score::Arrangement values = choices.valeursInstrument();

    // What the window does for a choice: the plan and its displays, the geometry and checks made
    // again, the view's lists and a screenful.
    const auto apply = [&](const score::ConversionChoices& c) {
        if (!choices.appliquer(c).isEmpty()) std::fprintf(stderr, "arrangement: refused\n");
        view.ouvrir();
        canvas.viewport()->render(&image);
    };
    struct Step {
        const char* name;
        void (*set)(score::Arrangement&);
    };
    const Step steps[] = {
        {"Sans percussion", [](score::Arrangement& a) { a.sans_percussion = true; }},
        {"Transposer les parties (+12)",
         [](score::Arrangement& a) {
             a.transpositions = {{{1, 1}, 12}};
         }},
        {"Replier les octaves", [](score::Arrangement& a) { a.replier = true; }},
        {"Joindre les unissons", [](score::Arrangement& a) { a.unissons = true; }},
        {"Séparer les notes répétées", [](score::Arrangement& a) { a.separer = true; }},
        {"Élargir les ponts", [](score::Arrangement& a) { a.elargir = true; }},
    };
    // Once before the figures: the preferences' file made, the first allocations done.
    apply({});
    const score::ListingContents& contents = f.scoreImport->valeurs.contenu;
    score::ConversionInput in{score::default_conversion_settings(), midi, '.'};
    in.pistes = f.scoreImport->valeurs.pistes;
    std::printf("arrangement: %zu notes, %zu entries (median and worst of %d runs)\n",
                contents.notes.size(), f.scoreImport->valeurs.PunchList.size(), kRuns);
    std::printf("  %s %18s %18s\n", padded("choice", 36).c_str(), "in the window",
                "conversion alone");
    const auto row = [&](const char* name, const score::ConversionChoices& c) {
        const Timing window = time_runs([&] {
            apply(c);
            apply({}); // back, for the next run
        });
        in.choix = c;
        const Timing alone = time_runs([&] { score::conversion_des_notes(in, contents); });
        // The window's figure covers the choice and the way back: half of it is one choice.
        std::printf("  %s %8.1f ms %6.1f %8.1f ms %6.1f\n", padded(name, 36).c_str(),
                    window.median / 2, window.worst / 2, alone.median, alone.worst);
    };
    for (const Step& s : steps) {
        score::ConversionChoices c;
        c.arrangement = values;
        s.set(c.arrangement);
        row(s.name, c);
    }
    const score::ConversionChoices automatic = choices.automatique();
    row("Arrangement automatique", automatic);

    // The way back, then the window's other computations.
    apply(automatic);
    const Timing undo = time_runs([&] {
        view.Pile_annulation->undo();
        view.ouvrir();
        canvas.viewport()->render(&image);
        view.Pile_annulation->redo();
        view.ouvrir();
        canvas.viewport()->render(&image);
    });
    std::printf("  %s %8.1f ms %6.1f\n", padded("Ctrl+Z (and Ctrl+Y)", 36).c_str(), undo.median / 2,
                undo.worst / 2);
    QString refus;
    const Timing counts = time_runs([&] { choices.decomptes(automatic, refus); });
    std::printf("  %s %8.1f ms %6.1f\n", padded("the counts of the 7 steps", 36).c_str(),
                counts.median, counts.worst);
    score::ConversionChoices folded;
    folded.arrangement.replier = true;
    std::string why;
    const Timing table = time_runs(
        [&] { score::table_des_transpositions(contents.notes, folded, in.settings, '.', why); });
    std::printf("  %s %8.1f ms %6.1f\n", padded("the 49 transpositions, folded", 36).c_str(),
                table.median, table.worst);
    // The arranged book as a book file: its notes, placed, the file written.
    apply(automatic);
    const QString book = dir.filePath("grand-livre.mid");
    const Timing save = time_runs([&] {
        if (!view.enregistrerCarton(book)) std::fprintf(stderr, "arrangement: not saved\n");
    });
    std::printf("  %s %8.1f ms %6.1f\n", padded("the book file saved", 36).c_str(), save.median,
                save.worst);
    return 0;
}
