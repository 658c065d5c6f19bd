#include "score/punch_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace grivo::score;

namespace {

using namespace std::string_literals;

// Texts that agree on their first 16 bytes and differ after them, or are shorter than 16 bytes
// (so their zero padding meets a real zero byte), or differ by a byte above 0x7F.
std::vector<std::string> tied_texts() {
    return {"0000074 00060 NOTE 0000107",
            "0000074 00060 NOTE 0000017",
            "0000074 00060 NOTE 0000107",
            "0000074 00060 NOTE 00001070",
            "0000074 00060 NO",
            "0000074 00060 NOTE",
            "0000074 00060 NO\xE9",
            "0000074 00060 NO\0x"s,
            "0000074 00060 N",
            "0000074 00060 N\0"s,
            "0000074 00060 N\0\0"s,
            "0000074 00060 NTOF ",
            "0000074 00060 NT\x80",
            "0000074\xA0"
            "00060 NOTE 0000107",
            ""};
}

std::vector<std::string> in_byte_order(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end()); // std::string compares bytes as unsigned
    return texts;
}

struct OrderCase {
    const char* name;
    std::vector<std::string> entries;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> reversed(std::vector<std::string> texts) {
    std::reverse(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> shuffled(std::vector<std::string> texts) {
    std::shuffle(texts.begin(), texts.end(), std::mt19937(7));
    return texts;
}

// Several copies, each in order: long ascending runs, as the notes of one track give them.
std::vector<std::string> sorted_runs(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (int copy = 0; copy < 3; ++copy) {
        const std::vector<std::string> run = in_byte_order(texts);
        out.insert(out.end(), run.begin(), run.end());
    }
    return out;
}

class EntryOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EntryOrder, IsPlainByteOrderEvenWhenTheFirstSixteenBytesTie) {
    const std::vector<std::string>& entries = GetParam().entries;
    const std::vector<std::string> expected = in_byte_order(entries);
    EXPECT_EQ(PunchList(entries).entries(), expected);

    PunchList merged(std::vector<std::string>(entries.begin(), entries.begin() + 5));
    merged.merge(std::vector<std::string>(entries.begin() + 5, entries.end()));
    EXPECT_EQ(merged.entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Tied, EntryOrder,
                         ::testing::Values(OrderCase{"Reversed", reversed(tied_texts())},
                                           OrderCase{"Shuffled", shuffled(tied_texts())},
                                           OrderCase{"SortedRuns", sorted_runs(tied_texts())}),
                         [](const auto& info) { return info.param.name; });

} // namespace
