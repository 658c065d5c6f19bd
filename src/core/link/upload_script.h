#pragma once
// The firmware upload: the shell script that runs avrdude on the board's serial port, written
// into Temp/temp_com_fich.sh under the program folder and started in a terminal window.
//
// Its three steps: go to the folder Grivo_uploader, run avrdude (verbose, part ATmega328P,
// programmer "arduino", the port, the board's speed, no chip erase, the flash written from the
// firmware image read as Intel hex), then wait for a key so that avrdude's output stays in view.
// Every path and argument is quoted for the shell: a program folder holding spaces, quotes,
// "$(...)" or backquotes runs nothing but avrdude.

#include <string>
#include <string_view>

namespace grivo::link {

// What the script's terminal shows once avrdude is done, until Enter is pressed.
inline constexpr const char* kInviteFermeture = "Appuyer sur Entrée pour fermer la fenêtre";

// The three boards of the menu "Programmation Atmega".
enum class Board { UnoRev3, Duemilanove, Nano };

// The option text of a board: " -b115200 -D -Uflash:w:" (Uno) or " -b57600 -D -Uflash:w:".
std::string_view options_carte(Board board);

// `text` as one word of the shell: in single quotes, each single quote written '\''.
std::string shell_quoted(std::string_view text);

struct UploadScriptInput {
    std::string chemin_appli; // the program folder, followed by '/'
    std::string avrdude;      // the avrdude to run: Grivo_uploader's own, else the system's
    std::string port_device;  // the device path of the port (/dev/ttyACM7, $GRIVO_PORTS/COM7)
    Board board = Board::UnoRev3;
};

// The script text: three lines, each ended by LF.
std::string texte_script_programmation(const UploadScriptInput& in);

// Where the script goes: chemin_appli + "Temp/temp_com_fich.sh".
std::string chemin_script_programmation(const std::string& chemin_appli);

// The firmware image: chemin_appli + "Grivo_uploader/Binaire/Grivo.cpp.hex".
std::string chemin_image_firmware(const std::string& chemin_appli);

} // namespace grivo::link
