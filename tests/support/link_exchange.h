#pragma once
// Exchanges on a MachineLink the way every sender makes them (send, clear, wait), each wait
// bounded by a generous limit, for the tests of the link on any line.

#include "link/machine_link.h"
#include "sim_process.h"

#include <gtest/gtest.h>
#include <optional>

namespace grivo::test {

inline constexpr unsigned all_replies = ReplyA | ReplyB | ReplyC | ReplyD | ReplyOtherFlag;

// The reply flags set now, as a bit set.
inline unsigned flags_of(const link::ReceiveState& s) {
    return (s.ReplyA ? ReplyA : 0u) | (s.ReplyB ? ReplyB : 0u) | (s.ReplyC ? ReplyC : 0u) |
           (s.ReplyD ? ReplyD : 0u) | (s.ReplyOther ? ReplyOtherFlag : 0u);
}

// Waits for one of `flags`, as a sender does after its send and clear; the flags set then.
inline unsigned wait_reply(MachineLink& link, unsigned flags = all_replies) {
    Deadline limit;
    const bool replied = link.attente_reponse(flags, limit.flag());
    EXPECT_TRUE(replied && !limit.expired()) << "no reply";
    return flags_of(link.state());
}

// Sends one frame, clears every reply flag, waits for a reply; the flags set.
inline unsigned exchange(MachineLink& link, const char* code,
                         std::optional<double> argument = std::nullopt) {
    if (argument)
        link.envoi_trame(code, *argument);
    else
        link.envoi_trame(code);
    link.effacement_reponses(all_replies);
    SCOPED_TRACE(code);
    return wait_reply(link);
}

// The reply a receive state holds: its letter, or the other character ('?' for none).
inline char reply_of(const link::ReceiveState& s) {
    if (s.ReplyA) return 'A';
    if (s.ReplyB) return 'B';
    if (s.ReplyC) return 'C';
    if (s.ReplyD) return 'D';
    return s.ReplyOther ? s.ReplyChar : '?';
}

// The same exchange, giving the reply character.
inline char exchange_reply(MachineLink& link, const char* code,
                           std::optional<double> argument = std::nullopt) {
    exchange(link, code, argument);
    return reply_of(link.state());
}

// lecture_valeur with a generous limit: past it the link is closed, which ends the wait.
inline QString read_value(MachineLink& link) {
    Deadline limit(sim_wait_limit_ms, [&link] { link.close(); });
    QString value = link.lecture_valeur();
    EXPECT_FALSE(limit.expired()) << "no value came";
    return value;
}

} // namespace grivo::test
