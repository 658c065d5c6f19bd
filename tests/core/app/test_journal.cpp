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
    // The kind is padded to seven characters, the width of "Service", and two spaces follow it.
    // "Défaut" therefore gets one space of padding, counted in characters although its é takes two
    // bytes in UTF-8. Line ends inside a message become " / ", and "\r\n" counts as one of them,
    // so an entry can't spill onto a second line.
    EXPECT_EQ(journal_text(entries),
              "2024-05-01 14:03:22.120  Service  Perforation en cours\n"
              "2024-05-01 14:03:25.001  Défaut   Défaut poinçon\n"
              "2024-05-01 14:03:26.500  Note     Trop / long / message / \n");
}

TEST(Journal, TheFaultLineTellsFaultsFromTheNormalEnd) {
    // The kind is drawn from the wording alone: an error or a lost link is a fault, a normal end
    // or an empty text is a plain message.
    EXPECT_EQ(genre_ligne_defaut("Erreur cycle de perforation"), JournalKind::Defaut);
    EXPECT_EQ(genre_ligne_defaut("Liaison perdue avec la machine (port COM7)"),
              JournalKind::Defaut);
    EXPECT_EQ(genre_ligne_defaut("Perforation terminée"), JournalKind::Message);
    EXPECT_EQ(genre_ligne_defaut(""), JournalKind::Message);
    // journal_line gives no newline; journal_text ends each entry with one.
    EXPECT_EQ(
        journal_line({"2024-05-01 14:03:22.120", JournalKind::Message, "Perforation terminée"}),
        "2024-05-01 14:03:22.120  Message  Perforation terminée");
}

TEST(Journal, DBusFailuresAreToldInFrench) {
    EXPECT_EQ(erreur_dbus_texte("org.freedesktop.DBus.Error.NoServer"),
              "pas de bus (aucun serveur D-Bus à l'adresse prévue)");
    EXPECT_EQ(erreur_dbus_texte("org.freedesktop.DBus.Error.ServiceUnknown"),
              "service absent du bus");
    EXPECT_EQ(erreur_dbus_texte("org.freedesktop.DBus.Error.NoReply"), "pas de réponse");
    EXPECT_EQ(erreur_dbus_texte("org.freedesktop.DBus.Error.FileNotFound"),
              "pas de bus (son adresse n'existe pas)");
    // An unknown error name is kept in the text, and an empty one leaves no trailing space.
    EXPECT_EQ(erreur_dbus_texte("org.example.Autre"), "erreur D-Bus org.example.Autre");
    EXPECT_EQ(erreur_dbus_texte(""), "erreur D-Bus");
}
