// Names written elsewhere shown as UTF-8: valid UTF-8 kept as it is, anything else read as
// Windows-1252, never a replacement character.

#include "app/text_bytes.h"

#include <gtest/gtest.h>

using namespace grivo;

TEST(TextBytes, Utf8KeptOtherBytesReadAsWindows1252) {
    struct Case {
        std::string bytes, shown;
        bool utf8;
    };
    const Case cases[] = {
        {"Mélodie", "Mélodie", true},
        {"M\xe9lodie", "Mélodie", false},
        {"Basse \x80 \x9c\x8c \xff", "Basse € œŒ ÿ", false},
        {"\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d", false},
        {"", "", true},
        {"Orgue 🎵", "Orgue 🎵", true},
        // Not UTF-8: an overlong form, a surrogate, a sequence cut short, a stray continuation.
        {"\xc0\xa9", "À©", false},
        {"\xed\xa0\x80", "í\xc2\xa0€", false},
        {"Fl\xc3", "FlÃ", false},
        {"\xa9 1990", "© 1990", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_valide(c.bytes), c.utf8) << c.bytes;
        EXPECT_EQ(texte_affichable(c.bytes), c.shown) << c.bytes;
        EXPECT_EQ(texte_affichable(c.bytes).find("\xef\xbf\xbd"), std::string::npos);
    }
}
