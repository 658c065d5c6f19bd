// The answer to "rd": one character, its code the byte, for every byte, a reply letter included.

#include "link/eeprom_reply.h"

#include <gtest/gtest.h>

using namespace grivo::link;

TEST(EepromReply, EveryByteIsOneCharacterOfItsOwnCode) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string sent = eeprom_reply(static_cast<std::uint8_t>(byte));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(eeprom_value(sent[0]), byte);
    }
    EXPECT_EQ(eeprom_reply(65), "A") << "a reply letter, sent as it is";
    EXPECT_EQ(eeprom_reply(92), "\\") << "no escape";
}
