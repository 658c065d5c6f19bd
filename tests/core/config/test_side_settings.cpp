// The key width read from the instrument's side file without Qt, as QSettings writes the file.

#include "config/side_settings.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace grivo::config;

TEST(SideSettings, AKeyOfItsOwnSectionOnly) {
    const std::string ini = "[General]\r\nlargeur_touche_mm=9\r\n\r\n[carton]\r\npas_plis_mm=60\r\n"
                            "; a comment\r\n[lecture]\r\n  largeur_touche_mm = 2.5 \r\n";
    EXPECT_EQ(ini_value(ini, "lecture", "largeur_touche_mm"), "2.5");
    EXPECT_EQ(ini_value(ini, "carton", "pas_plis_mm"), "60");
    EXPECT_EQ(ini_value(ini, "carton", "largeur_touche_mm"), std::nullopt);
    EXPECT_EQ(ini_value(ini, "lecture", "pas_plis_mm"), std::nullopt);
    // A value QSettings quotes (it holds a comma), and the last line without its line end.
    EXPECT_EQ(ini_value("[lecture]\nlargeur_touche_mm=\"2,5\"", "lecture", "largeur_touche_mm"),
              "2,5");
    EXPECT_EQ(ini_value("[lecture\nlargeur_touche_mm=1", "lecture", "largeur_touche_mm"),
              std::nullopt);
}

TEST(SideSettings, TheKeyWidthBesideAParameterFile) {
    TempFolder folder;
    const std::string set = folder.file("Orgue.set");
    EXPECT_EQ(largeur_touche_annexe(set), std::nullopt); // no side file
    std::ofstream(side_file_path(set)) << "[carton]\npas_plis_mm=60\n";
    EXPECT_EQ(largeur_touche_annexe(set), std::nullopt); // no key
    std::ofstream(side_file_path(set)) << "[lecture]\nlargeur_touche_mm=1.5\n";
    EXPECT_EQ(largeur_touche_annexe(set), 1.5);
    std::ofstream(side_file_path(set)) << "[lecture]\nlargeur_touche_mm=\n";
    EXPECT_EQ(largeur_touche_annexe(set), std::nullopt); // empty: the default
}
