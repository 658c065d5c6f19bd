#pragma once
// Random fault schedules played on a whole book, in process against the machine model on the
// virtual clock: one to three faults of the kinds the machine scripts (a refused advance or head
// move, a failed stroke, a silent stroke or move, a small or a large loss of steps, a restart on
// a move, the line lost, the machine not ready at the resume), placed on frames of a clean run
// of the same book; each stop resumed as an operator would, by "Continuer" in the window or by
// the context restored in a new window on a machine of its own (the faults not reached yet carry
// over to it), in the plain or the fast mode. Everything follows from the seed, so a schedule
// that fails replays from it.
//
// The physical book (the machines' holes, in order, in the first machine's places) must be the
// plan's, hole for hole: a resume in the window makes no hole twice, a restored context punches
// its saved step again in place, and only a line lost in the fast mode (whose answers in flight
// are lost with it) strikes again in place what was made from the step it resumes at.

#include <QString>
#include <string>
#include <vector>

namespace grivo::test {

enum class CampaignMode { Plain, Fast };

// The seeds a campaign plays: those of GRIVO_FAULT_SEEDS (comma-separated) when it is set,
// else `first` .. `first` + `count` - 1 followed by `regressions`.
std::vector<unsigned> campaign_seeds(unsigned first, unsigned count,
                                     const std::vector<unsigned>& regressions = {});

// One schedule: what it plays (with the command that replays it) and what went wrong, empty
// when the book is exact.
struct CampaignResult {
    std::string schedule;
    std::string failure;
};
CampaignResult play_schedule(unsigned seed, CampaignMode mode);

} // namespace grivo::test
