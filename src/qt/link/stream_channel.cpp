/*
 * Pairs the commands sent with the characters that come back. Sends pass through record(), which
 * enters the frame in the ledger before it goes out; the link's characterReceived signal feeds the
 * ledger in return, and its verdicts pile up in events_ until take_events() empties it. value()
 * and count() switch the link to data mode, where that signal stays silent.
 */
#include "link/stream_channel.h"

#include "app/numbers.h"
#include "app/wait.h"
#include "link/fast_mode.h"
#include "link/frame.h"
#include "link/machine_link.h"

#include <utility>

namespace grivo {

StreamChannel::StreamChannel(MachineLink& link, int depth, QObject* parent)
    : QObject(parent), link_(link), ledger_(depth), keepAlive_(Clock::current()) {
    connect(&link_, &MachineLink::characterReceived, this, [this](char c) {
        const link::LedgerReceived r = ledger_.received(c);
        events_.push_back({r.event, r.entry ? *r.entry : link::StreamEntry{}});
    });
    keepAlive_.setObjectName(QStringLiteral("maintienFlux"));
    // As a child of the link, this member would be deleted by a link destroyed first, so the
    // channel must go before its link.
    keepAlive_.setParent(&link_); // found by whoever holds the link (tests)
    keepAlive_.setInterval(link::kKeepAliveMs);
    connect(&keepAlive_, &ClockTimer::timeout, this, [this] {
        // On a closed link a send would only overwrite its lastError.
        if (link_.isOpen()) link_.envoi_trame(link::kCodeKeepAlive);
    });
    keepAlive_.start();
}

StreamChannel::~StreamChannel() {
    keepAlive_.setParent(nullptr);
}

// The frame goes as the ledger writes it.
void StreamChannel::record(const std::string& frame, long long tag) {
    // Entered first, so a reply finds its command; on a closed link the entry is made though
    // nothing is sent.
    ledger_.sent(frame.substr(0, frame.size() - 1), tag); // without its LF
    link_.envoi(frame);
}

void StreamChannel::send(const char* code, long long tag) {
    record(link::frame(code), tag);
}

void StreamChannel::send(const char* code, double argument, long long tag) {
    record(link::frame(code, argument), tag);
}

void StreamChannel::pause() {
    ledger_.pause();
    link_.envoi_trame(link::kCodePause);
}

void StreamChannel::cancel() {
    ledger_.cancel();
    link_.envoi_trame("ZX");
}

std::vector<StreamChannel::Event> StreamChannel::take_events() {
    return std::exchange(events_, {});
}

bool StreamChannel::wait_event(int limitMs) {
    attendre_que_au_plus(limitMs, [this] { return !events_.empty() || !link_.isOpen(); });
    // Events already queued count even when a loss ended the wait.
    return !events_.empty();
}

std::optional<std::string> StreamChannel::value(int limitMs) {
    if (!link_.isOpen()) return std::nullopt;
    link_.mode_donnee();
    link_.envoi_fin_ligne();
    attendre_que_au_plus(limitMs, [this] { return link_.state().DataReady || !link_.isOpen(); });
    const bool came = link_.state().DataReady;
    const std::string v = came ? link_.state().DataValue : std::string();
    link_.mode_caractere();
    if (!came) return std::nullopt;
    return v;
}

link::LedgerReport StreamChannel::count(int limitMs) {
    link_.envoi_trame(link::kCodeCount);
    const std::optional<std::string> v = value(limitMs);
    long long n = -1;
    // No value, or one that is not an integer, gives the lost() report.
    if (v && strict_integer(*v, n)) return ledger_.counted(n);
    return ledger_.lost();
}

} // namespace grivo
