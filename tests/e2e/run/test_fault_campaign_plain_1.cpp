// Random fault schedules on a whole book in the plain mode, seeds 1 to 56
// (tests/support/fault_campaign.h): the physical book exact after every one. Each schedule is
// printed with its seed; GRIVO_FAULT_SEEDS=SEED[,SEED...] plays only those.
// Rows kept: 177, a context saved before the first advance, restored: the first holes were
// punched on P / 2; 483, a restart during the parameters sent after the first search's first
// "B", never ready until the operator plugs the machine in again.

#include "fault_campaign.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace grivo::test;

namespace {

class CampaignPlain1 : public ::testing::TestWithParam<unsigned> {};

TEST_P(CampaignPlain1, ThePhysicalBookIsExact) {
    const CampaignResult r = play_schedule(GetParam(), CampaignMode::Plain);
    std::cout << "[ schedule ] " << r.schedule << std::endl;
    EXPECT_EQ(r.failure, "") << r.schedule << "\n  replay: GRIVO_FAULT_SEEDS=" << GetParam()
                             << " e2e_test_fault_campaign_plain_1";
}

INSTANTIATE_TEST_SUITE_P(Seeds, CampaignPlain1,
                         ::testing::ValuesIn(campaign_seeds(1, 56, {177, 483})),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

} // namespace
