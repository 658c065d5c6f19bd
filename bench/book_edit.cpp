// An edit of the book view on the largest book (a tune whose punch list holds about 30,000
// entries): a note moved, a passage pasted and an undo, each timed to its new plan, checks and
// redrawn screen (the plan shown, the book's geometry and checks made again, the view's lists
// filled and a screenful drawn); then the parts of that time: the edit of the notes alone, the
// planner, List3 filled, the geometry (walked whole, and from the one before after a note
// moved), the checks. Goal: under 16 ms on two cores.
//
//   taskset -c 0,1 build/bench/book_edit

#include "config/settings_fields.h"
#include "score/book_canvas.h"
#include "score/book_checks.h"
#include "score/book_editor.h"
#include "score/book_geometry.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/conversion.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/form1.h"
#include "window_bench.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

using SteadyClock = std::chrono::steady_clock;
using namespace grivo;

namespace {

constexpr int kRuns = 9;

struct Timing {
    double median = 0, worst = 0;
};
Timing time_runs(const std::function<void()>& once, const std::function<void()>& between = {}) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = SteadyClock::now();
        once();
        ms.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
        if (between) between();
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void print(const char* what, Timing t) {
    std::printf("%-44s median %7.2f ms, worst %7.2f ms\n", what, t.median, t.worst);
}

} // namespace

int main(int argc, char** argv) {
    bench::offscreen();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    bench::LargestBookWindow w;
    Form1& f = w.f;
    BookView& view = w.view;
    BookCanvas& canvas = w.canvas;
    QImage& image = w.image;
    BookEditor& editor = *view.Editeur;
    BookModel& model = *f.bookModel;
    std::printf("largest book: %zu notes, %zu entries\n", editor.notes().size(),
                f.scoreImport->valeurs.PunchList.entries().size());

    // What the window does after an edit: the geometry and checks the view asks, a screenful.
    const auto screen = [&] {
        view.ouvrir();
        canvas.viewport()->render(&image);
    };
    screen();
    editor.selectionner({editor.notes().size() / 2});
    long sens = 1;
    print("a note moved (one step, alternately)", time_runs([&] {
              if (!editor.deplacer(sens, 0).isEmpty()) std::fprintf(stderr, "move refused\n");
              sens = -sens;
              screen();
          }));
    std::vector<std::size_t> passage;
    for (std::size_t i = 100; i < 140; ++i)
        passage.push_back(i);
    editor.selectionner(passage);
    editor.copier();
    editor.setPasCourant(2000);
    print("a passage of 40 notes pasted", time_runs(
                                              [&] {
                                                  if (!editor.coller().isEmpty())
                                                      std::fprintf(stderr, "paste refused\n");
                                                  screen();
                                              },
                                              [&] { editor.selectionner(passage); }));
    print("an undo", time_runs([&] {
              view.annuler();
              screen();
          }));

    // The parts of an edit's time.
    const ScoreValues& v = f.scoreImport->valeurs;
    score::ConversionInput in{v.reglages, v.fichier_midi, v.separateur};
    in.choix = v.choix;
    std::vector<score::BookNote> notes = editor.notes();
    const score::Edition e = score::deplacer(notes, {notes.size() / 2}, 1, 0, editor.regles());
    print("  the edit of the notes alone", time_runs([&] {
              std::vector<score::BookNote> copy = notes;
              score::appliquer(copy, e.m);
          }));
    score::ConversionResult r;
    print("  the planner (plan_des_notes)",
          time_runs([&] { r = score::plan_des_notes(in, notes); }));
    QStringList items;
    for (const std::string& entry : r.punch_list.entries())
        items << QString::fromStdString(entry);
    print("  List3 filled whole (a new tune)", time_runs([&] {
              QListWidget* l = f.Frame3->List3;
              l->setUpdatesEnabled(false);
              l->clear();
              l->addItems(items);
              l->setUpdatesEnabled(true);
          }));
    const auto field = [&](std::string_view name) { return f.fields->text(std::string(name)); };
    const score::BookSettings bs = score::book_settings_from(field, v.duree_pas_ms);
    print("  the book's geometry walked whole",
          time_runs([&] { score::book_geometry(v.PunchList, bs); }));
    std::vector<score::BookNote> moved = notes;
    score::appliquer(moved, e.m);
    const score::PunchList plan_moved = score::plan_des_notes(in, moved).punch_list;
    score::BookGeometryMemo memo;
    score::book_geometry(v.PunchList, bs, memo);
    bool back = false;
    print("  the book's geometry after a note moved", time_runs([&] {
              score::book_geometry(back ? v.PunchList : plan_moved, bs, memo);
              back = !back;
          }));
    const score::CheckSettings cs = score::check_settings_from(field);
    print("  the checks", time_runs([&] { score::verifications(v.evenements, cs); }));
    print("  the view's lists and summary", time_runs([&] {
              f.scoreImport->planMontre();
              model.geometrie();
              model.verifications();
              view.ouvrir();
          }));
    print("  a screenful drawn", time_runs([&] { canvas.viewport()->render(&image); }));
    return 0;
}
