// Lines of the message journal.

#include "app/journal.h"

#include <gtest/gtest.h>

using namespace grivo;

TEST(Journal, OneLineAMessageWithItsTimeAndKind) {
    const std::vector<JournalEntry> entries = {
        {"2024-05-01 14:03:22.120", JournalKind::Service, "Perforation en cours"},
        {"2024-05-01 14:03:25.001", JournalKind::Defaut, "Défaut poinçon"},
        {"2024-05-01 14:03:26.500", JournalKind::Note, "Trop\r\nlong\nmessage\r"},
    };
    EXPECT_EQ(journal_text(entries),
              "2024-05-01 14:03:22.120  Service  Perforation en cours\n"
              "2024-05-01 14:03:25.001  Défaut   Défaut poinçon\n"
              "2024-05-01 14:03:26.500  Note     Trop / long / message / \n");
}
