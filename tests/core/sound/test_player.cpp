// The book's sound on the audio output. Each case builds the machine it needs: no audio output at
// all (no PulseAudio server, an ALSA configuration without a device), or an output that takes
// every sample at once (ALSA's null device). FluidSynth tries PulseAudio, then ALSA.

#include "player.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace grivo;
using namespace grivo::sound;
using Etat = Player::Etat;

namespace {

// Until `done`, at most `limit_ms` of wall time; the player works on threads of its own.
bool wait_for(const std::function<bool()>& done, int limit_ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The machine's audio as the case wants it: no PulseAudio server, and ALSA configured by
// `alsa_conf` alone (empty: no device at all).
struct AudioSetting {
    TempFolder folder;
    explicit AudioSetting(const std::string& alsa_conf) {
        const std::string conf = folder.file("alsa.conf");
        std::ofstream(conf) << alsa_conf;
        setenv("PULSE_SERVER", ("unix:" + folder.file("no-pulse-server")).c_str(), 1);
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }
};

// What the process writes on standard error while it lives.
class StandardError {
public:
    explicit StandardError(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    std::string text() {
        std::fflush(stderr);
        dup2(saved_, 2);
        std::ifstream in(path_);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    ~StandardError() { close(saved_); }

private:
    std::string path_;
    int saved_ = -1;
};

const std::vector<score::SoundNote> kNotes = {{60, 0, 300}, {64, 200, 600}, {67, 650, 900}};

} // namespace

TEST(Player, WithoutAnAudioOutputSaysSoAndPrintsNothing) {
    AudioSetting none("");
    StandardError err(none.folder.file("stderr.txt"));
    Player player;
    player.jouer(kNotes, 0, {});
    ASSERT_TRUE(wait_for([&] { return player.etat() == Etat::Echec; })) << int(player.etat());
    EXPECT_EQ(player.message(), "Son indisponible : aucune sortie audio (ni serveur PulseAudio ni "
                                "carte son ALSA) ; les exports WAV et MIDI restent possibles");
    EXPECT_FALSE(player.premier_tampon());
    EXPECT_EQ(err.text(), ""); // neither libasound's lines nor FluidSynth's
    // Asked again, it says so again; a stop leaves the reason.
    player.jouer(kNotes, 0, {});
    ASSERT_TRUE(wait_for([&] { return player.etat() == Etat::Echec; }));
    player.arreter();
    EXPECT_EQ(player.etat(), Etat::Echec);
}

TEST(Player, AnOutputThatTakesSamplesPlaysToTheEndFromWhereItWasAsked) {
    AudioSetting null_device("pcm.!default { type null }\n");
    Player player;
    player.jouer(kNotes, 500, {});
    ASSERT_TRUE(wait_for([&] { return player.etat() == Etat::Fini; })) << player.message();
    ASSERT_TRUE(player.premier_tampon());
    // Past the last note's end and its release.
    EXPECT_GE(player.position_ms(), 900 + 1000);
    player.arreter();
    EXPECT_EQ(player.etat(), Etat::Arrete);

    // Played again while the output is open: the new notes take over at once.
    player.jouer(kNotes, 0, {});
    ASSERT_TRUE(
        wait_for([&] { return player.etat() == Etat::Joue || player.etat() == Etat::Fini; }));
    player.jouer({{72, 5000, 5200}}, 4900, {});
    ASSERT_TRUE(wait_for([&] { return player.etat() == Etat::Fini; }));
    EXPECT_GE(player.position_ms(), 5200 + 1000);
    player.arreter();
}

TEST(Player, ASoundFontThatCannotBeReadIsTheReason) {
    AudioSetting null_device("pcm.!default { type null }\n");
    Player player;
    SynthSettings s;
    s.soundfont = null_device.folder.file("absente.sf2");
    player.jouer(kNotes, 0, s);
    ASSERT_TRUE(wait_for([&] { return player.etat() == Etat::Echec; }));
    EXPECT_EQ(player.message(), "Son indisponible : SoundFont introuvable : " + s.soundfont +
                                    " (paquet timgm6mb-soundfont)");
}
