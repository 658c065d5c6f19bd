/*
 * Turns the controller's journal and reply log into a measure of how far a run has got, and
 * supplies what a test needs to stop grivo there and judge the result. A prepared book gives the
 * motion frames of its plain run; at each look at the logs, run_exchange recounts motions and
 * letters from scratch and reached compares these counts with the chosen point. After the kill,
 * other functions read the context file and its side file, and compare the holes made with the
 * whole book.
 */
#include "killed_program.h"

#include "set_files.h"

#include <QDirIterator>
#include <QFileInfo>

namespace grivo::test {

QString kill_name(const Kill& k) {
    switch (k.point) {
    case KillPoint::BeforeAdvance:
        return QStringLiteral("before advance %1 is sent").arg(k.n);
    case KillPoint::DuringAdvance:
        return QStringLiteral("while advance %1 runs").arg(k.n);
    case KillPoint::AfterAnswer:
        return QStringLiteral("right after the answer of advance %1").arg(k.n);
    case KillPoint::AtMotion:
        return QStringLiteral("once motion frame %1 is sent").arg(k.n);
    }
    return {};
}

bool is_motion_frame(const QString& frame) {
    static const QStringList codes{"MX", "Mx", "mX", "mx", "MY", "CZ", "cZ", "OR", "oR"};
    return codes.contains(frame.left(2));
}

bool is_answered_frame(const QString& frame) {
    return is_motion_frame(frame) || frame.startsWith("ON") || frame.startsWith("QS");
}

RunExchange run_exchange(const QStringList& frames, const QList<double>& times,
                         const QStringList& replies) {
    RunExchange e;
    const qsizetype start = frames.indexOf("AGxxxxx");
    // Until that frame arrives the exchange stays empty, with zero motions, and idle() holds for
    // it.
    if (start < 0) return e;
    e.frames = frames.mid(start);
    e.frameTimes = times.mid(start);
    const double from = e.frameTimes.value(0);
    double lastMotion = from;
    for (qsizetype i = 0; i < e.frames.size(); ++i) {
        if (is_answered_frame(e.frames[i])) ++e.answeredSent;
        if (is_motion_frame(e.frames[i])) {
            ++e.motionsSent;
            lastMotion = e.frameTimes.value(i);
        }
    }
    for (const QString& line : replies) {
        const qsizetype space = line.indexOf(' ');
        // Letters stamped before the run's first frame answer earlier exchanges and would shift
        // the pairing below.
        if (space < 0 || line.left(space).toDouble() < from) continue;
        for (const QChar ch : line.mid(space + 1)) {
            if (ch >= 'A' && ch <= 'D') e.letters += ch;
            // An H counts only from the last motion on: with motions at 500 and 900, one stamped
            // 850 is ignored.
            if (ch == 'H' && line.left(space).toDouble() >= lastMotion) e.halted = true;
        }
    }
    // The letters answer the answered frames one each, in order.
    qsizetype letter = 0;
    for (const QString& f : e.frames) {
        if (!is_answered_frame(f)) continue;
        if (letter >= e.letters.size()) break;
        // A letter other than A uses up its place but adds no steps: MY00020, CZ, MY00030 answered
        // "AAB" gives 20.
        if (f.startsWith("MY") && e.letters[letter] == 'A') e.yAnswered += f.mid(2).toLong();
        ++letter;
    }
    return e;
}

namespace {

// The index, among the motions, of the n-th advance (from 1); -1 when there is none.
qsizetype advance_index(const QStringList& motions, int n) {
    int seen = 0;
    for (qsizetype i = 0; i < motions.size(); ++i)
        if (motions[i].startsWith("MY") && ++seen == n) return i;
    return -1;
}

} // namespace

// Each test is a lower bound, so a point passed between two looks at the logs still counts. If the
// plain run is MX, MY, CZ, the first advance has index 1: one motion sent satisfies BeforeAdvance,
// two satisfy DuringAdvance.
bool reached(const RunExchange& e, const Kill& k, const QStringList& motions) {
    const qsizetype at = advance_index(motions, k.n);
    switch (k.point) {
    case KillPoint::BeforeAdvance:
        return at >= 0 && e.motionsSent >= at;
    case KillPoint::DuringAdvance:
        return at >= 0 && e.motionsSent >= at + 1;
    case KillPoint::AfterAnswer: {
        // The letter of the n-th advance sent: its place among the frames that get one.
        int answered = 0, advances = 0;
        // Places are counted in the frames really sent, because readiness queries and mode
        // switches take letters too and `motions` leaves them out.
        for (const QString& f : e.frames) {
            if (!is_answered_frame(f)) continue;
            ++answered;
            if (f.startsWith("MY") && ++advances == k.n) return e.letters.size() >= answered;
        }
        return false;
    }
    case KillPoint::AtMotion:
        return e.motionsSent >= k.n;
    }
    return false;
}

GrivoProcess::~GrivoProcess() {
    // A test that returns early still ends its grivo; after an earlier kill this does nothing.
    kill();
}

bool GrivoProcess::start(const QStringList& args, const QString& tmp, const QString& ports) {
    QProcessEnvironment env = program_environment(tmp);
    env.insert("GRIVO_PORTS", ports);
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::MergedChannels);
    p_.start(QStringLiteral(GRIVO_BIN_DIR "/grivo"), args);
    return p_.waitForStarted(30000);
}

void GrivoProcess::kill() {
    if (p_.state() == QProcess::NotRunning) return;
    p_.kill(); // SIGKILL to its process id
    p_.waitForFinished(30000);
}

QString GrivoProcess::out() {
    // readAll empties the process's buffer, so the text is accumulated for repeated calls to
    // return everything.
    out_ += QString::fromUtf8(p_.readAll());
    return out_;
}

void make_killed_book(KilledBook& b, const SetValues& set, const std::string& midi,
                      const QByteArray& sideFile) {
    const QDir d(b.folder.path());
    write_file(d.filePath("Orgue.set"), set_file_bytes(set));
    write_file(d.filePath("morceau.mid"),
               QByteArray(midi.data(), static_cast<qsizetype>(midi.size())));
    if (!sideFile.isEmpty()) write_file(d.filePath("Orgue.set.grivo"), sideFile);
    // The files must be written by now, since the plan is made from them.
    b.plan = cli_plan(d.filePath("morceau.mid"), d.filePath("Orgue.set"));
    b.whole = expected_punches(b.plan, default_scale(), 0, 1 << 30, kKilledDebutY, kKilledNbpasY);
    // The same filter as motionsSent uses, so an index in this list compares directly with that
    // count.
    for (const QString& f :
         expected_run_frames(b.plan, default_scale(), kKilledDebutY, kKilledNbpasY, 220))
        if (is_motion_frame(f)) b.motions << f;
}

long context_step(const QString& sav) {
    QFile f(sav);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // A missing or non-numeric second line gives 0, unlike the -1 of a file that cannot be opened.
    return f.readAll().split('\n').value(1).trimmed().toLong();
}

QString book_difference(const QStringList& whole, const QStringList& physical) {
    QStringList missing = whole, wrong;
    // A hole struck again in place is neither wrong nor missing: whole {a, b} against physical {a,
    // a, c} gives one wrong (c) and one missing (b).
    for (const QString& h : physical)
        if (!missing.removeOne(h) && !whole.contains(h)) wrong << h;
    return QStringLiteral("%1 holes in a wrong place, %2 missing (of %3)")
        .arg(wrong.size())
        .arg(missing.size())
        .arg(whole.size());
}

std::optional<std::pair<long, long>> recorded_advance(const QString& sav) {
    if (!QFileInfo(sav + ".grivo").isFile()) return std::nullopt;
    const QSettings side(sav + ".grivo", QSettings::IniFormat);
    if (!side.contains("avance_en_cours/pas_a")) return std::nullopt;
    return std::pair{side.value("avance_en_cours/pas_a").toString().toLong(),
                     side.value("avance_en_cours/pas_b").toString().toLong()};
}

// QFile::copy does not overwrite, so a name already present in `to` makes the result false. The
// copy stands before `&& ok` so that one failure does not skip the files after it.
bool copy_files(const QString& from, const QString& to) {
    QDir().mkpath(to);
    bool ok = true;
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        ok = QFile::copy(f.filePath(), QDir(to).filePath(f.fileName())) && ok;
    return ok;
}

} // namespace grivo::test
