// grivo-cli on the parts of a MIDI file, its fit to the scale and its sound: pistes, gamme,
// audio, and the choices of plan. What the commands print is what the core computes.

#include "../../core/support/part_tunes.h"
#include "../../core/support/wav_reading.h"
#include "score/book_sound.h"
#include "score/sound_files.h"
#include "score/tracks_and_channels.h"
#include "score/transposition.h"

#include "cli_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace grivo;
using grivo::test::CliRun;
using grivo::test::run_cli;

namespace {

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CliSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // read_tune gets the path that the commands are run on, so the process and the expected
        // values computed in the test start from the same MIDI file.
        tune = test::read_tune(test::part_tune(), midi);
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QString q(const std::string& s) const { return QString::fromStdString(s); }
    std::vector<score::ListedNote> notes() const {
        // A new stream for each call, so that the listing is parsed from its start however often a
        // test asks for the notes.
        std::istringstream listing(tune.listing);
        return score::contenu_du_listing(listing, tune.read.pistes).notes;
    }
    // Declared before midi, whose initialiser calls path() and so needs a live folder.
    QTemporaryDir dir;
    const std::string midi = path("Parties.mid");
    test::ReadTune tune;
};

} // namespace

TEST_F(CliSound, PistesListsEveryTrackAndChannel) {
    const CliRun r = run_cli({"pistes", q(midi)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A row stands for a pair of track and channel: track 2 plays on channels 2 and 10 and takes
    // two rows with the same name and instrument. The percussion row shows a dash for its program,
    // and a track without a name keeps its tabs.
    EXPECT_EQ(r.out, "piste\tcanal\tnotes\tgrave\taigu\tprogramme\tpercussion\tnom\tinstrument\n"
                     "1\t1\t24\t60\t81\t20\tnon\tMelodie\t\n"
                     "2\t2\t6\t48\t55\t33\tnon\tBasse\tContrebasse\n"
                     "2\t10\t8\t36\t38\t-\toui\tBasse\tContrebasse\n"
                     "3\t1\t6\t72\t81\t20\tnon\t\t\n");
}

TEST_F(CliSound, GammePrintsTheTableOfTheCoreBestFirst) {
    struct Case {
        QStringList options;
        // nullopt means that no choice was made, which is different from a list that names parts.
        std::optional<std::vector<score::TrackChannel>> chosen;
    };
    // ":10" drops channel 10 in whatever track it occurs, which leaves three of the four pairs.
    // "1,2:2" takes all of track 1 but just channel 2 of track 2.
    const std::vector<Case> cases = {
        {{}, std::nullopt},
        {{"--sans-pistes", ":10"}, std::vector<score::TrackChannel>{{1, 1}, {2, 2}, {3, 1}}},
        {{"--pistes", "1,2:2"}, std::vector<score::TrackChannel>{{1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        const CliRun r = run_cli(QStringList{"gamme", q(midi)} + c.options);
        ASSERT_EQ(r.code, 0) << r.err;
        const score::TranspositionBasis basis = score::base_des_transpositions(
            score::notes_choisies(notes(), c.chosen), test::plain_settings(), '.');
        std::string expected = "transposition\thors gamme\tfusionnées\n";
        // Rows are expected in the order the core returns them. A plus sign marks upward
        // transpositions alone: 3 is printed as +3, 0 as 0 and -2 as -2.
        for (const score::TranspositionFit& f : score::table_des_transpositions(basis))
            expected += (f.transposition > 0 ? "+" : "") + std::to_string(f.transposition) + "\t" +
                        std::to_string(f.hors_gamme) + "\t" + std::to_string(f.fusionnees) + "\n";
        EXPECT_EQ(r.out, expected) << c.options.join(' ').toStdString();
    }
}

TEST_F(CliSound, AudioMidiIsTheBooksSoundReadBackByOurReader) {
    const std::string out = path("carton.mid");
    const CliRun r = run_cli({"audio", q(midi), "--midi", q(out), "--touche", "0.5"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    const score::ConversionResult plan = test::convert(tune, test::plain_settings());
    // Without --source the sound comes from the punched book, so the expected notes go through the
    // conversion and its geometry first. The 0.5 here has to match the --touche value of the
    // command.
    const std::vector<score::SoundNote> book =
        score::notes_du_carton(test::geometry_of(plan, test::plain_settings()), {0.5});
    EXPECT_EQ(read_bytes(out), score::fichier_midi_des_notes(book, score::kProgrammeParDefaut));
}

TEST_F(CliSound, AudioFromTheFileTakesTheChoicesAndTheProgram) {
    const std::string out = path("fichier.mid");
    const CliRun r = run_cli({"audio", q(midi), "--source", "fichier", "--pistes", "2",
                              "--transposition", "+3", "--programme", "21", "--midi", q(out)});
    ASSERT_EQ(r.code, 0) << r.err;
    // Here the notes come straight from the file, with no conversion. "--pistes 2" names the whole
    // track, hence both of its pairs, on channels 2 and 10.
    const std::vector<score::SoundNote> written =
        score::notes_du_fichier(notes(), {3, std::vector<score::TrackChannel>{{2, 2}, {2, 10}}});
    // Programs are numbered from 1 on the command line and from 0 in MIDI data, so 21 is written
    // as 20.
    EXPECT_EQ(read_bytes(out), score::fichier_midi_des_notes(written, 20));
}

TEST_F(CliSound, AudioWavIsRenderedOfflineAndSaysNothingElse) {
    const std::string wav = path("carton.wav"), mid = path("carton.mid");
    const CliRun r = run_cli({"audio", q(midi), "--wav", q(wav), "--midi", q(mid)});
    ASSERT_EQ(r.code, 0) << r.err;
    // The paths are printed MIDI first, although the command names the WAV first.
    EXPECT_EQ(r.out, mid + "\n" + wav + "\n");
    EXPECT_EQ(r.err, ""); // FluidSynth starts no audio driver and prints nothing
    const test::WavRead w = test::read_wav_file(wav);
    EXPECT_TRUE(w.riff);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_GT(w.samples.size(), 44100u); // the tail alone lasts 1.5 s
}

TEST_F(CliSound, AudioFailuresLeaveTheFilesAsTheyWere) {
    const std::string wav = path("carton.wav");
    // Existing content makes an early opening visible: if the WAV were opened for writing before
    // the SoundFont was found, "avant" would be gone.
    std::ofstream(wav) << "avant";
    const CliRun missing =
        run_cli({"audio", q(midi), "--wav", q(wav), "--soundfont", q(path("absent.sf2"))});
    EXPECT_EQ(missing.code, 4);
    EXPECT_EQ(missing.err, "grivo-cli: Son indisponible : SoundFont introuvable : " +
                               path("absent.sf2") + " (paquet timgm6mb-soundfont)\n");
    EXPECT_EQ(read_bytes(wav), "avant");

    for (const char* option : {"--wav", "--midi"}) {
        // The parent folder does not exist, so neither format can create its file. This gives code
        // 3, distinct from the 4 of a sound that cannot be rendered.
        const std::string nowhere = path("absent") + "/carton.out";
        const CliRun r = run_cli({"audio", q(midi), option, q(nowhere)});
        EXPECT_EQ(r.code, 3) << option;
        EXPECT_NE(r.err.find(nowhere), std::string::npos) << r.err;
    }
}

TEST_F(CliSound, ChoicesThatNameNothingOrAreNoChoicesAreRefused) {
    const QString m = q(midi);
    // The values lie just outside what is accepted or have the wrong form: programs 0 and 129
    // surround the range 1 to 128, and "2,5" has a decimal comma. The last three are options given
    // to commands that do not take them.
    const QStringList usage[] = {{"audio", m},
                                 {"audio", m, "--wav", "a.wav", "--programme", "0"},
                                 {"audio", m, "--wav", "a.wav", "--programme", "129"},
                                 {"audio", m, "--wav", "a.wav", "--touche", "2,5"},
                                 {"audio", m, "--wav", "a.wav", "--source", "partition"},
                                 {"plan", m, "--transposition", "1.5"},
                                 {"plan", m, "--transposition", "200"},
                                 {"gamme", m, "--transposition", "1"},
                                 {"pistes", m, "--pistes", "1"},
                                 {"listing", m, "--transposition", "1"}};
    for (const QStringList& args : usage) {
        const CliRun r = run_cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find("Utilisation :"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    // These also end with code 2 but get one precise line instead of the usage. Track 2 exists,
    // yet "2:3" is refused because nothing in it plays on channel 3.
    const std::pair<QStringList, std::string> refused[] = {
        {{"plan", m, "--pistes", "4"}, "aucune piste du fichier ne répond à 4"},
        {{"gamme", m, "--sans-pistes", "2:3"}, "aucune piste du fichier ne répond à 2:3"},
        {{"plan", m, "--pistes", "1;2"}, "liste de pistes incorrecte : 1;2"},
    };
    for (const auto& [args, why] : refused) {
        const CliRun r = run_cli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        // Comparing the whole text, not searching in it, also proves that no usage follows the
        // reason.
        EXPECT_EQ(r.err, "grivo-cli: " + why + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliSound, PlanWithEveryPartAndNoTranspositionIsThePlan) {
    const CliRun plain = run_cli({"plan", q(midi)});
    ASSERT_EQ(plain.code, 0) << plain.err;
    // Tracks 1, 2 and 3 cover all four pairs of the tune, so this choice removes nothing and the
    // output must match the plain plan byte for byte.
    const CliRun chosen = run_cli({"plan", q(midi), "--pistes", "1,2,3", "--transposition", "0"});
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_EQ(chosen.out, plain.out);
    const CliRun moved =
        run_cli({"plan", q(midi), "--sans-pistes", ":10", "--transposition", "-2"});
    ASSERT_EQ(moved.code, 0) << moved.err;
    // The core gets the same choice spelled out as pairs: without channel 10 there remain 1:1, 2:2
    // and 3:1, moved down by two semitones before the conversion.
    EXPECT_EQ(moved.out, test::plan_text(test::convert(
                             tune, test::plain_settings(),
                             {-2, std::vector<score::TrackChannel>{{1, 1}, {2, 2}, {3, 1}}})));
}
