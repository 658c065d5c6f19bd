#include "book_plan.h"

#include "config/parameter_fields.h"
#include "score/smf_builder.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace grivo::test {

namespace {

long number_at(const std::string& entry, std::size_t from, std::size_t count) {
    if (entry.size() < from) return 0;
    const std::string part = entry.substr(from - 1, count);
    try {
        return std::stol(part);
    } catch (...) {
        return 0;
    }
}

} // namespace

QStringList expected_punches(const score::PunchList& list, const std::vector<TrackPlace>& scale,
                             long from, long to, long compteur_y, int nbpasy,
                             std::vector<std::size_t>* passes) {
    long reference = compteur_y; // the counter before the first advance inside the bounds
    for (const std::string& e : list.entries())
        if (number_at(e, 1, 7) < from) reference = number_at(e, 1, 7);
    return expected_punches_from(list, scale, from, to, reference, nbpasy, passes);
}

namespace {

// One pass of the head over the sounding tracks: its step, the entry it starts at, the track
// positions it punches in order (inside the bounds).
struct Pass {
    long step;
    std::size_t entry;
    std::vector<int> positions;
};

std::vector<Pass> passes_of(const score::PunchList& list, const std::vector<TrackPlace>& scale,
                            long from, long to) {
    // Each pitch sounds over spans: its notes from start to end, overlapping or touching ones
    // joined (the later end counts).
    std::map<long, std::vector<std::pair<long, long>>> spans;
    for (const std::string& e : list.entries()) {
        const long step = number_at(e, 1, 7);
        if (e.size() >= 18 && e.compare(14, 4, "NOTE") == 0)
            spans[number_at(e, 9, 5)].push_back({step, number_at(e, 19, 8)});
    }
    for (auto& [pitch, list_of] : spans) {
        std::sort(list_of.begin(), list_of.end());
        std::vector<std::pair<long, long>> joined;
        for (const auto& s : list_of) {
            if (!joined.empty() && s.first <= joined.back().second)
                joined.back().second = std::max(joined.back().second, s.second);
            else
                joined.push_back(s);
        }
        list_of = joined;
    }
    // Does track t sound at a pass of step s: a stop's pass (before the notes of its step start)
    // or the pass of the notes and ends of step s.
    const auto sounds = [&spans](const TrackPlace& t, long s, bool stop) {
        const auto it = spans.find(t.note);
        if (it == spans.end()) return false;
        for (const auto& [a, b] : it->second)
            if ((stop ? a < s : a <= s) && s <= b) return true;
        return false;
    };

    // The passes in list order: one at each stop, one for the notes and ends of each step. The
    // first pass goes up the scale; a note step turns the next one back, a stop only when it
    // punched.
    std::vector<Pass> out;
    bool up = true;
    const std::vector<std::string>& entries = list.entries();
    for (std::size_t k = 0; k < entries.size();) {
        const long s = number_at(entries[k], 1, 7);
        const bool stop = entries[k].size() >= 18 && entries[k].compare(14, 4, "PASY") == 0;
        std::size_t next = k + 1;
        if (!stop)
            while (next < entries.size() && number_at(entries[next], 1, 7) == s)
                ++next;
        Pass pass{s, k, {}};
        for (std::size_t i = 0; i < scale.size(); ++i) {
            const TrackPlace& t = scale[up ? i : scale.size() - 1 - i];
            if (sounds(t, s, stop) && s >= from && s <= to) pass.positions.push_back(t.position);
        }
        if (!stop || !pass.positions.empty()) up = !up;
        out.push_back(pass);
        k = next;
    }
    return out;
}

QString digits(const char* code, long n) {
    return QStringLiteral("%1%2").arg(QLatin1String(code)).arg(n, 5, 10, QLatin1Char('0'));
}

} // namespace

QStringList expected_punches_from(const score::PunchList& list,
                                  const std::vector<TrackPlace>& scale, long from, long to,
                                  long reference, int nbpasy, std::vector<std::size_t>* passes) {
    QStringList out;
    for (const Pass& p : passes_of(list, scale, from, to))
        for (int x : p.positions) {
            out << QStringLiteral("%1 %2").arg(x).arg((p.step - reference) * nbpasy);
            if (passes) passes->push_back(p.entry);
        }
    return out;
}

QStringList expected_run_frames(const score::PunchList& list, const std::vector<TrackPlace>& scale,
                                long compteur_y, int nbpasy, int origin_x) {
    QStringList out{"AGxxxxx", "ONxxxxx", "oRxxxxx"};
    long y = compteur_y;
    int x = origin_x;
    for (const Pass& p : passes_of(list, scale, 0, 1L << 30)) {
        out << digits("MY", (p.step - y) * nbpasy);
        y = p.step;
        for (int position : p.positions) {
            out << (position > x ? digits("mX", position - x) : digits("mx", x - position));
            x = position;
            out << QStringLiteral("CZxxxxx");
        }
    }
    out << QStringLiteral("ZGxxxxx");
    return out;
}

std::vector<TrackPlace> default_scale(int n) {
    std::vector<TrackPlace> scale;
    for (int j = 1; j <= n; ++j)
        scale.push_back(
            {std::stoi(config::default_note(j)), std::stoi(config::default_position(j))});
    return scale;
}

std::string tune_file(std::vector<TuneNote> notes) {
    struct Event {
        int ms;
        bool on;
        int note;
    };
    std::vector<Event> events;
    for (const TuneNote& n : notes) {
        events.push_back({n.start_ms, true, n.note});
        events.push_back({n.start_ms + n.length_ms, false, n.note});
    }
    // In time order, the ends before the starts of the same moment.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.ms, a.on) < std::tie(b.ms, b.on);
    });
    score::SmfBuilder b(0, 500);
    int at = 0;
    for (const Event& e : events) {
        const auto delta = static_cast<std::uint32_t>(e.ms - at);
        at = e.ms;
        if (e.on)
            b.noteOn(delta, 1, e.note, 100);
        else
            b.noteOff(delta, 1, e.note);
    }
    b.endOfTrack();
    return b.bytes();
}

std::vector<TuneNote> tune50() {
    const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 48, 50, 53, 55, 57};
    std::vector<TuneNote> t;
    int at = 200;
    // Single holes, every other one with a chord note.
    for (int i = 0; i < 30; ++i) {
        t.push_back({at, 30, pitches[i % 15]});
        if (i % 2 == 0) t.push_back({at, 30, pitches[(i + 7) % 15]});
        at += 120;
    }
    // Slots with intermediate stops.
    for (int i = 0; i < 6; ++i) {
        t.push_back({at, 140 + 20 * i, pitches[(i * 4) % 15]});
        at += 100;
    }
    // Long notes, cut by bridges, two of them together.
    t.push_back({at, 700, 79});
    t.push_back({at + 50, 900, 48});
    at += 1000;
    t.push_back({at, 650, 81});
    at += 700;
    // Two overlapping notes of one pitch: one slot up to the later end.
    t.push_back({at, 300, 66});
    t.push_back({at + 150, 400, 66});
    // A note no track carries.
    t.push_back({at + 100, 40, 99});
    return t;
}

std::vector<TuneNote> short_tune() {
    return {{200, 30, 60}, {200, 30, 64}, {400, 30, 62}, {600, 200, 67}, {900, 30, 72}};
}

QStringList shifted(const QStringList& holes, long y0) {
    QStringList out;
    for (const QString& h : holes) {
        const QStringList xy = h.split(' ');
        out << QStringLiteral("%1 %2").arg(xy.value(0)).arg(xy.value(1).toLong() + y0);
    }
    return out;
}

QString two_runs_make_the_book(const QStringList& whole, const QStringList& holes1,
                               const QStringList& holes2, long y) {
    const QString ending = " " + QString::number(y);
    qsizetype k = 0;
    while (k < whole.size() && !whole[k].endsWith(ending))
        ++k;
    if (k == whole.size()) return "the saved step has no hole";
    if (holes1 != whole.mid(0, holes1.size()))
        return "first run: " + holes1.join(' ') + "\nbook: " + whole.join(' ');
    if (holes2 != whole.mid(k))
        return "second run: " + holes2.join(' ') +
               "\nbook from the step: " + whole.mid(k).join(' ');
    for (qsizetype i = k; i < holes1.size(); ++i)
        if (!holes1[i].endsWith(ending)) return "hole " + holes1[i] + " made twice out of its step";
    return {};
}

} // namespace grivo::test
