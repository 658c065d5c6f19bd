#include "player.h"

#include "fluidsynth_api.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

namespace grivo::sound {

namespace {

using Clock = std::chrono::steady_clock;

// What sounds on after the last note ends: its release.
constexpr long long kTraineeMs = 1000;

constexpr const char* kSansSortie = "Son indisponible : aucune sortie audio (ni serveur "
                                    "PulseAudio ni carte son ALSA) ; les exports WAV et MIDI "
                                    "restent possibles";

} // namespace

struct Player::Partage {
    std::mutex m;
    std::unique_ptr<Synthesizer> synth; // kept from one play to the next
    fluid_audio_driver_t* driver = nullptr;
    fluid_settings_t* driverSettings = nullptr;
    std::uint64_t generation = 0; // of the play asked for last; a stop counts as one
    Etat etat = Etat::Arrete;
    std::string message;
    bool sonne = false; // the synthesiser renders for the output
    long long fin_ms = 0;
    long long position_ms = 0;
    std::optional<Clock::time_point> premier;
    std::vector<float> mono; // the right side of a one-channel output
};

namespace {

long long fin_des_notes(const std::vector<score::SoundNote>& notes, long long from_ms) {
    long long end = from_ms;
    for (const score::SoundNote& n : notes)
        end = std::max(end, n.end_ms);
    return end + kTraineeMs;
}

// The output's thread asks for `len` frames.
int rappel(void* data, int len, int, float*[], int nout, float* out[]) {
    auto* p = static_cast<Player::Partage*>(data);
    const std::lock_guard<std::mutex> lock(p->m);
    if (!p->sonne || !p->synth || nout < 1 || len <= 0) return FLUID_OK; // silence
    float* right = out[nout >= 2 ? 1 : 0];
    if (nout < 2) {
        p->mono.resize(static_cast<std::size_t>(len));
        right = p->mono.data();
    }
    p->synth->rendre(out[0], right, len);
    p->position_ms = p->synth->position_ms();
    if (!p->premier) p->premier = Clock::now();
    if (p->etat == Player::Etat::Ouverture) p->etat = Player::Etat::Joue;
    if (p->synth->fini() && p->position_ms >= p->fin_ms) {
        p->sonne = false;
        p->etat = Player::Etat::Fini;
    }
    return FLUID_OK;
}

// The synthesiser (when it is not open with these settings) and then the output opened for the
// play `generation`; whatever a later play or a stop made useless is closed again.
void ouverture(const std::shared_ptr<Player::Partage>& p, std::uint64_t generation,
               const std::vector<score::SoundNote>& notes, long long from_ms,
               const SynthSettings& settings) {
    std::unique_ptr<Synthesizer> synth;
    {
        const std::lock_guard<std::mutex> lock(p->m);
        if (generation != p->generation) return;
        if (p->synth && p->synth->reglages() == settings) synth = std::move(p->synth);
    }
    std::string why;
    if (!synth) synth = Synthesizer::ouvrir(settings, why);
    const detail::Api* api = synth ? detail::fluidsynth(why) : nullptr;
    if (!synth || !api) {
        const std::lock_guard<std::mutex> lock(p->m);
        if (generation != p->generation) return;
        p->etat = Player::Etat::Echec;
        p->message = why;
        return;
    }
    synth->jouer(notes, from_ms);
    {
        const std::lock_guard<std::mutex> lock(p->m);
        p->synth = std::move(synth);
        if (generation != p->generation) return;
        p->fin_ms = fin_des_notes(notes, from_ms);
        p->position_ms = from_ms;
        p->premier.reset();
        p->sonne = true;
    }
    fluid_settings_t* s = api->new_settings();
    fluid_audio_driver_t* driver = nullptr;
    for (const char* name : kPilotesAudio) {
        if (s == nullptr) break;
        {
            const std::lock_guard<std::mutex> lock(p->m);
            if (generation != p->generation) break; // stopped while a driver failed to open
        }
        api->setstr(s, "audio.driver", name);
        driver = api->new_audio_driver2(s, rappel, p.get());
        if (driver != nullptr) break;
    }
    {
        const std::lock_guard<std::mutex> lock(p->m);
        if (generation == p->generation) {
            if (driver != nullptr) {
                p->driver = driver;
                p->driverSettings = s;
                return;
            }
            p->etat = Player::Etat::Echec;
            p->message = kSansSortie;
            p->sonne = false;
        }
    }
    // Not under the lock: the output's thread takes it, and closing the output joins that thread.
    if (driver != nullptr) api->delete_audio_driver(driver);
    if (s != nullptr) api->delete_settings(s);
}

} // namespace

Player::Player() : p_(std::make_shared<Partage>()) {}

Player::~Player() {
    arreter();
}

void Player::jouer(std::vector<score::SoundNote> notes, long long from_ms,
                   const SynthSettings& settings) {
    {
        const std::lock_guard<std::mutex> lock(p_->m);
        // The output is open with this synthesiser: the new notes take over at once.
        if (p_->driver != nullptr && p_->synth && p_->synth->reglages() == settings) {
            ++p_->generation;
            p_->synth->jouer(notes, from_ms);
            p_->fin_ms = fin_des_notes(notes, from_ms);
            p_->position_ms = from_ms;
            p_->premier.reset();
            p_->sonne = true;
            p_->etat = Etat::Joue;
            return;
        }
    }
    arreter();
    std::uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> lock(p_->m);
        generation = ++p_->generation;
        p_->etat = Etat::Ouverture;
        p_->message.clear();
        p_->position_ms = from_ms;
        p_->premier.reset();
    }
    std::thread([p = p_, generation, notes = std::move(notes), from_ms, settings] {
        ouverture(p, generation, notes, from_ms, settings);
    }).detach();
}

void Player::arreter() {
    fluid_audio_driver_t* driver = nullptr;
    fluid_settings_t* settings = nullptr;
    {
        const std::lock_guard<std::mutex> lock(p_->m);
        ++p_->generation;
        p_->sonne = false;
        if (p_->etat != Etat::Echec) p_->etat = Etat::Arrete;
        driver = std::exchange(p_->driver, nullptr);
        settings = std::exchange(p_->driverSettings, nullptr);
    }
    if (driver == nullptr && settings == nullptr) return;
    std::string ignored;
    const detail::Api* api = detail::fluidsynth(ignored); // loaded: it made the output
    if (driver != nullptr) api->delete_audio_driver(driver);
    if (settings != nullptr) api->delete_settings(settings);
}

Player::Etat Player::etat() const {
    const std::lock_guard<std::mutex> lock(p_->m);
    return p_->etat;
}

std::string Player::message() const {
    const std::lock_guard<std::mutex> lock(p_->m);
    return p_->message;
}

long long Player::position_ms() const {
    const std::lock_guard<std::mutex> lock(p_->m);
    return p_->position_ms;
}

std::optional<std::chrono::steady_clock::time_point> Player::premier_tampon() const {
    const std::lock_guard<std::mutex> lock(p_->m);
    return p_->premier;
}

} // namespace grivo::sound
