// The frames of the fast mode, the version answer, and the move durations of the ramps.
#include "link/fast_mode.h"
#include "link/ramp_profile.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace grivo::link;

namespace {

TEST(FastMode, OnlyOurAnswerIsAVersion) {
    const std::optional<FirmwareVersion> v = version_du_controleur("#G108");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->version, 1);
    EXPECT_EQ(v->depth, 8);
    // A controller that answers the unknown frame with a letter, a sensor report, a value.
    for (const char* other :
         {"", "B", "xOxxO", "00012", "#G10", "#G1088", "#g108", "#G1x8", "#G008", "#G100", "AAAAA"})
        EXPECT_FALSE(version_du_controleur(other)) << other;
}

TEST(FastMode, FramesAsTheFirmwareReadsThem) {
    EXPECT_EQ(trames_rampes({1666.7, 2500, 30000, 15000}),
              (std::vector<std::string>{"HX01667\n", "HY02500\n", "KX30000\n", "KY15000\n"}));
    EXPECT_EQ(trames_rampes({}),
              (std::vector<std::string>{"HX00000\n", "HY00000\n", "KX00000\n", "KY00000\n"}));
    // The settle time only when set, or at 0 once one was sent (the board keeps it).
    EXPECT_EQ(trames_rampes({1666.7, 2500, 30000, 15000, 4}),
              (std::vector<std::string>{"HX01667\n", "HY02500\n", "KX30000\n", "KY15000\n",
                                        "QT00004\n"}));
    EXPECT_EQ(trames_rampes({}, true),
              (std::vector<std::string>{"HX00000\n", "HY00000\n", "KX00000\n", "KY00000\n",
                                        "QT00000\n"}));
    EXPECT_EQ(trame_mode_rapide(true), "QS00001\n");
    EXPECT_EQ(trame_mode_rapide(false), "QS00000\n");
}

// The sum of the intervals of the symmetric trapezoid, worked out one interval at a time.
double by_intervals(long long n, const AxisRamp& r) {
    const double v0 = 1e6 / r.start_us, vt = 1e6 / r.top_us;
    const double top_index = std::ceil((vt * vt - v0 * v0) / (2 * r.acceleration));
    double total = r.start_us;
    for (long long i = 0; i + 1 < n; ++i) {
        const double k = std::min({double(i), double(n - 2 - i), top_index});
        total += std::max(r.top_us, 1e6 / std::sqrt(v0 * v0 + 2 * r.acceleration * k));
    }
    return total;
}

TEST(RampProfile, MoveDurationsFollowTheTrapezoid) {
    const AxisRamp x{5000, 1667, 30000};
    for (long long n : {1LL, 2LL, 3LL, 10LL, 11LL, 40LL, 41LL, 500LL})
        EXPECT_NEAR(duree_mouvement_us(n, x), by_intervals(n, x), 1e-6) << n;
    EXPECT_NEAR(duree_mouvement_us(-40, x), by_intervals(40, x), 1e-6) << "either way";
    EXPECT_EQ(duree_mouvement_us(0, x), 0);
    // Long moves run at the top speed but for the ramps.
    EXPECT_LT(duree_mouvement_us(10000, x), 10000 * 1667.0 + 200000);
    // No ramp: the start speed throughout, as in the plain mode.
    EXPECT_EQ(duree_mouvement_us(40, {5000, 0, 30000}), 200000);
    EXPECT_EQ(duree_mouvement_us(40, {5000, 1667, 0}), 200000);
    EXPECT_EQ(duree_mouvement_us(40, {5000, 6000, 30000}), 200000);
}

} // namespace
