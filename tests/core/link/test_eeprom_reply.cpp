// The answer to "rd": every byte comes through, and no answer holds a reply letter.

#include "link/eeprom_reply.h"

#include <gtest/gtest.h>

using namespace grivo::link;

TEST(EepromReply, EveryByteRoundTripsWithoutAReplyLetter) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string sent = eeprom_reply(static_cast<std::uint8_t>(byte));
        for (char c : sent)
            EXPECT_TRUE(c < 'A' || c > 'D');
        EepromReplyReader reader;
        std::optional<std::uint8_t> got;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            got = reader.character(sent[i]);
            EXPECT_EQ(got.has_value(), i + 1 == sent.size());
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, byte);
    }
}

TEST(EepromReply, TheCellsThatLookLikeLettersTakeTwoCharacters) {
    struct Case {
        int byte;
        const char* sent;
    };
    const Case cases[] = {{65, "\\a"}, {68, "\\d"}, {92, "\\\\"}, {48, "0"}, {69, "E"}, {0, ""}};
    for (const Case& c : cases) {
        const std::string expected = c.byte == 0 ? std::string(1, '\0') : c.sent;
        EXPECT_EQ(eeprom_reply(static_cast<std::uint8_t>(c.byte)), expected) << c.byte;
    }
    // A controller that sends the raw byte: a reply letter alone is its own code.
    EepromReplyReader raw;
    EXPECT_EQ(raw.character('B'), std::optional<std::uint8_t>(66));
}
