// The streamed run's plan, alone: the walk's actions in, the commands out in the walk's order,
// as far ahead as the ledger has room for, played against a ledger the way the run feeds it
// (each command recorded as it goes, the oldest answered "A" whenever the plan waits).

#include "link/frame.h"
#include "link/stream_ledger.h"
#include "run/stream_plan.h"
#include "score/punch_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace grivo;
using namespace grivo::run;

namespace {

// Two tracks: 60 at X 100, 62 at X 140. Note 60 on steps 2 to 3, note 62 on steps 3 to 4.
const std::vector<std::string> kNotes = {"60", "62"};

std::vector<std::string> book() {
    return score::PunchList(
               {score::note_start_entry(2, "00060", 3), score::note_end_entry(3, "00060"),
                score::note_start_entry(3, "00062", 4), score::note_end_entry(4, "00062")})
        .entries();
}

std::string reglage(const std::string& name) {
    if (name == "Position(1)") return "100";
    if (name == "Position(2)") return "140";
    if (name == "NbpasY") return "10";
    if (name == "VitesseX" || name == "VitesseY") return "5000";
    if (name == "TempoZ") return "2";
    if (name == "MaxZ") return "100";
    throw std::invalid_argument(name);
}

struct Played {
    std::string frames; // as the ledger records them, space-separated
    std::string
        ordres; // of the items that send or count: Y an advance, c counted, X head, Z stroke
    std::size_t most = 0; // most commands outstanding at once
    // Before each advance sent, the commands still outstanding, space-separated.
    std::string beforeAdvances;
    bool oneAdvance = true; // no advance outstanding when an advance goes
    bool fin = false;       // the walk's end planned
    bool tags = true;       // the commands tagged 0, 1, 2 ... in order
};

Played play(const StepBounds& bornes, bool suspendu, bool demipas, bool check2, int depth) {
    const std::vector<std::string> list = book();
    score::TrackStates pistes;
    score::reset_tracks(pistes, 2);
    PlanFlux plan({{}, pistes, 0, 2, suspendu}, bornes, demipas, check2);
    link::StreamLedger ledger(depth);
    Played p;
    long long next = 0;
    for (int guard = 0; guard < 1000 && !plan.fin(); ++guard) {
        const std::vector<ItemFlux> items = plan.suivante(
            list, [] { return kNotes; }, reglage, ledger);
        if (items.empty()) {
            if (ledger.outstanding() == 0) break; // nothing can ever go
            ledger.received('A');
            continue;
        }
        for (const ItemFlux& it : items) {
            static const char kOrdre[] = {'\0', 'c', 'Y', 'X', 'Z'};
            if (const char o = kOrdre[static_cast<int>(it.ordre)]) p.ordres += o;
            if (!it.commande) continue;
            const Commande& c = *it.commande;
            std::string f = c.argument ? link::frame(c.code, *c.argument) : link::frame(c.code);
            f.pop_back(); // its LF
            p.frames += (p.frames.empty() ? "" : " ") + f;
            p.tags = p.tags && c.tag == next++;
            if (it.ordre == Ordre::Avance) p.oneAdvance = p.oneAdvance && !ledger.outstanding("MY");
            if (it.ordre == Ordre::Avance)
                p.beforeAdvances +=
                    (p.beforeAdvances.empty() ? "" : " ") + std::to_string(ledger.outstanding());
            ledger.sent(f, c.tag);
            p.most = std::max(p.most, ledger.outstanding());
        }
    }
    p.fin = plan.fin();
    return p;
}

} // namespace

TEST(StreamPlan, Table) {
    const StepBounds whole{0, 10, 10};
    struct Row {
        const char* name;
        StepBounds bornes;
        bool suspendu, demipas, check2;
        int depth;
        const char* frames;
        const char* ordres;
        std::size_t most;
        const char* beforeAdvances;
        bool possible; // flux_possible(depth)
    };
    const Row rows[] = {
        // In flight at any time: one advance at most, behind the visits of the step it leaves
        // and ahead of those of its own step; the next advance waits for its answer only.
        {"inside the bounds: each advance, then the head over each track and its stroke", whole,
         false, false, true, 8,
         "MY00000 MX00100 CZxxxxx MY00010 MX00040 CZxxxxx Mx00040 CZxxxxx MY00010 MX00040 CZxxxxx",
         "YXZYXZXZYXZ", 7, "0 2 4", true},
        {"half steps and the fixed cycle", whole, false, true, false, 8,
         "MY00000 mX00100 cZxxxxx MY00010 mX00040 cZxxxxx mx00040 cZxxxxx MY00010 mX00040 cZxxxxx",
         "YXZYXZXZYXZ", 7, "0 2 4", true},
        {"outside the bounds only counted, nothing sent",
         {4, 4, 10},
         false,
         false,
         true,
         8,
         "MY00010 MX00140 CZxxxxx",
         "ccYXZ",
         3,
         "0",
         true},
        {"right after a restore the advance to the restored step is counted",
         {2, 10, 10},
         true,
         false,
         true,
         8,
         "MX00100 CZxxxxx MY00010 MX00040 CZxxxxx Mx00040 CZxxxxx MY00010 MX00040 CZxxxxx",
         "cXZYXZXZYXZ",
         7,
         "2 4",
         true},
        {"never more commands outstanding than the depth", whole, false, false, true, 3,
         "MY00000 MX00100 CZxxxxx MY00010 MX00040 CZxxxxx Mx00040 CZxxxxx MY00010 MX00040 CZxxxxx",
         "YXZYXZXZYXZ", 3, "0 1 1", true},
        {"a depth of 2: one visit at a time", whole, false, false, true, 2,
         "MY00000 MX00100 CZxxxxx MY00010 MX00040 CZxxxxx Mx00040 CZxxxxx MY00010 MX00040 CZxxxxx",
         "YXZYXZXZYXZ", 2, "0 0 0", true},
        {"a depth of 1 holds no visit: refused, nothing planned", whole, false, false, true, 1, "",
         "", 0, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Played p = play(r.bornes, r.suspendu, r.demipas, r.check2, r.depth);
        EXPECT_EQ(p.frames, r.frames);
        EXPECT_EQ(p.ordres, r.ordres);
        EXPECT_EQ(p.most, r.most);
        EXPECT_EQ(p.beforeAdvances, r.beforeAdvances);
        EXPECT_EQ(flux_possible(r.depth), r.possible);
        EXPECT_EQ(p.fin, r.possible) << "the walk planned to its end";
        EXPECT_TRUE(p.tags);
        EXPECT_TRUE(p.oneAdvance);
    }
}
