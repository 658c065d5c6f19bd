// Random fault schedules on a whole book in the fast mode, seeds 113 to 168
// (tests/support/fault_campaign.h): the physical book exact after every one. Each schedule is
// printed with its seed; GRIVO_FAULT_SEEDS=SEED[,SEED...] plays only those.

#include "fault_campaign.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace grivo::test;

namespace {

class CampaignFast3 : public ::testing::TestWithParam<unsigned> {};

TEST_P(CampaignFast3, ThePhysicalBookIsExact) {
    const CampaignResult r = play_schedule(GetParam(), CampaignMode::Fast);
    std::cout << "[ schedule ] " << r.schedule << std::endl;
    EXPECT_EQ(r.failure, "") << r.schedule << "\n  replay: GRIVO_FAULT_SEEDS=" << GetParam()
                             << " e2e_test_fault_campaign_fast_3";
}

INSTANTIATE_TEST_SUITE_P(Seeds, CampaignFast3, ::testing::ValuesIn(campaign_seeds(113, 56, {})),
                         [](const auto& info) { return "seed" + std::to_string(info.param); });

} // namespace
