#include "link/upload_script.h"

namespace grivo::link {

std::string_view options_carte(Board board) {
    return board == Board::UnoRev3 ? " -b115200 -D -Uflash:w:" : " -b57600 -D -Uflash:w:";
}

std::string shell_quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string chemin_script_programmation(const std::string& chemin_appli) {
    return chemin_appli + "Temp/temp_com_fich.sh";
}

std::string chemin_image_firmware(const std::string& chemin_appli) {
    return chemin_appli + "Grivo_uploader/Binaire/Grivo.cpp.hex";
}

std::string texte_script_programmation(const UploadScriptInput& in) {
    // The option text is split into its words; the image path is one quoted word glued between
    // "-Uflash:w:" and ":i", as avrdude reads its memory operation.
    std::string options(options_carte(in.board));
    const std::string flash = "-Uflash:w:";
    options.erase(options.size() - flash.size());
    std::string script;
    script += "cd " + shell_quoted(in.chemin_appli + "Grivo_uploader") + "\n";
    script += shell_quoted(in.avrdude) + " -v -pm328p -carduino " +
              shell_quoted("-P" + in.port_device) + options + flash +
              shell_quoted(chemin_image_firmware(in.chemin_appli)) + ":i\n";
    script += "printf '%s' " + shell_quoted(kInviteFermeture) + " && read -r reponse\n";
    return script;
}

} // namespace grivo::link
