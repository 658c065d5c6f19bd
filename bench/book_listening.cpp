// Listening to the largest book (about 30,000 entries) through the window: the time from the
// click on "Écouter" to the first samples handed to the audio output, the first time (FluidSynth
// loaded, the SoundFont read, the output opened) and then with the synthesiser kept, from the
// start and from a hole in the middle of the book; and the window's "Transposer..." table and a
// transposition applied (the plan converted again, shown, its geometry made).
//
//   build/bench/book_listening
//
// The audio output is ALSA's null device (this program's own ALSA configuration, no PulseAudio
// server): it takes the samples as they come, as a sound card's driver takes its first buffer.
// A sound card adds the length of its buffer before the ear hears it: FluidSynth's ALSA driver
// keeps 16 periods of 64 frames, 23 ms at 44.1 kHz.

#include "score/book_listening.h"
#include "player.h"
#include "score/book_canvas.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/choice_dialogs.h"
#include "score/score_import.h"
#include "score/tune_choices.h"
#include "window/form1.h"
#include "window_bench.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <vector>

using SteadyClock = std::chrono::steady_clock;
using namespace grivo;

namespace {

double ms_between(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The click on "Écouter" to the first samples handed to the output; -1 when none came.
double click_to_sound(BookView& view, const BookListening& listening) {
    const auto click = SteadyClock::now();
    view.Ecouter->trigger();
    const auto limit = click + std::chrono::seconds(10);
    while (!listening.lecteur().premier_tampon() && SteadyClock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const auto first = listening.lecteur().premier_tampon();
    view.Ecouter->trigger(); // stop
    return first ? ms_between(click, *first) : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    bench::offscreen();
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-server")).toUtf8());
    const QString alsa = dir.filePath("alsa.conf");
    std::ofstream(alsa.toStdString()) << "pcm.!default { type null }\n";
    qputenv("ALSA_CONFIG_PATH", alsa.toUtf8());
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::string midi = dir.filePath("grand.mid").toStdString();
    std::ofstream(midi, std::ios::binary) << bench::largest_tune();

    Form1 f(dir.path().toStdString());
    f.scoreImport->ouvre_fichier(midi);
    BookView& view = *f.Apercu_carton;
    view.ouvrir();
    const score::BookGeometry& g = f.bookModel->geometrie();
    if (!g.ok() || g.punches.empty()) {
        std::fprintf(stderr, "book_listening: no book\n");
        return 1;
    }
    BookListening& listening = *f.bookListening;
    const std::size_t notes = listening.notes().size();

    const double first = click_to_sound(view, listening);
    std::vector<double> start, middle;
    for (int k = 0; k < 11; ++k)
        start.push_back(click_to_sound(view, listening));
    view.montrerTrou(g.punches.size() / 2); // as a click on that hole
    for (int k = 0; k < 11; ++k)
        middle.push_back(click_to_sound(view, listening));
    if (first < 0 || *std::min_element(start.begin(), start.end()) < 0 ||
        *std::min_element(middle.begin(), middle.end()) < 0) {
        std::fprintf(stderr, "book_listening: no sound came: %s\n",
                     listening.lecteur().message().c_str());
        return 1;
    }

    // The table of the window, and a transposition applied.
    std::vector<double> table, apply;
    for (int k = 0; k < 11; ++k) {
        auto t0 = SteadyClock::now();
        view.Fenetre_transposition->remplir();
        table.push_back(ms_between(t0, SteadyClock::now()));
        t0 = SteadyClock::now();
        f.tuneChoices->appliquer({k % 2 ? 0 : 2, std::nullopt});
        f.bookModel->geometrie();
        apply.push_back(ms_between(t0, SteadyClock::now()));
    }

    std::printf("book_listening: the largest book, %zu entries, %zu punches, %zu notes sound\n",
                f.scoreImport->valeurs.PunchList.size(), g.punches.size(), notes);
    std::printf("  click to first buffer, first time (FluidSynth, SoundFont, output)  %7.1f ms  "
                "(goal < 200 ms)\n",
                first);
    std::printf("  click to first buffer, from the start (11 runs)   median %7.1f ms, worst %.1f "
                "ms\n",
                median(start), *std::max_element(start.begin(), start.end()));
    std::printf("  click to first buffer, from a hole in the middle  median %7.1f ms, worst %.1f "
                "ms\n",
                median(middle), *std::max_element(middle.begin(), middle.end()));
    std::printf("  \"Transposer...\" table filled (49 rows)            median %7.2f ms\n",
                median(table));
    std::printf("  a transposition applied (plan, view's geometry)   median %7.1f ms\n",
                median(apply));
    return 0;
}
