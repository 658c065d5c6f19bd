#pragma once
// Working folders: the program folder (chemin_appli) and the event listing (chemin_midid);
// where an installed copy keeps its shipped files and its per-user folder; the file arguments
// of the command line.

#include <string>
#include <vector>

namespace grivo {

struct WorkingPaths {
    std::string chemin_appli; // folder followed by '/'
    std::string chemin_midid; // chemin_appli + "Temp/midid.dat"
};

// What decides the program folder, gathered at start-up.
struct ProgramFolderInputs {
    std::string dossier_option;    // value of "--dossier DIR", empty when absent
    std::string dossier_env;       // GRIVO_DOSSIER
    std::string exe_dir;           // folder of the executable
    bool exe_dir_writable = false; // the user may create files there
    bool installed = false;        // an installed copy: shipped files in <exe_dir>/../share/grivo
    std::string xdg_data_home;     // XDG_DATA_HOME
    std::string home;              // HOME, else the account's home folder
};

struct ProgramFolder {
    std::string folder;
    bool per_user = false; // the per-user data folder: created and seeded with the examples
};

// "--dossier DIR", else GRIVO_DOSSIER, else the folder of the executable when it is writable
// and not an installed copy, else $XDG_DATA_HOME/grivo (an absolute XDG_DATA_HOME only), else
// $HOME/.local/share/grivo; the folder of the executable when there is no home either.
ProgramFolder choose_program_folder(const ProgramFolderInputs& in);

// The choice above for this process: "--dossier DIR" taken out of args, the environment and
// the file system read.
ProgramFolder choose_program_folder(std::vector<std::string>& args, const std::string& exe_dir);

// Where an installed copy keeps Grivo.htm and its pictures, the examples and Grivo_uploader:
// <exe_dir>/../share/grivo when that folder exists, else the folder of the executable itself (a
// build tree or a copy unpacked in one folder).
std::string shipped_data_folder(const std::string& exe_dir);

// Copies from data_dir into folder (created when missing) each of Demo.set, Demo.mid,
// Grivo.htm, the pictures of the guide (guide/) and the tree Grivo_uploader that folder lacks;
// files already there are never replaced. False with `error` set (a French text) when
// something could not be created.
bool seed_program_folder(const std::string& folder, const std::string& data_dir,
                         std::string* error);

// A bare file argument ("grivo FILE", as a file manager opens a file) becomes the option that
// opens it: "*.set" gives "--parametres FILE", "*.sav" gives "--restituer FILE", "*.mid",
// "*.midi" and "*.kar" give "--ouvrir FILE" (extension in any letter case). Values of options
// and other arguments are left as they are.
std::vector<std::string> expand_file_arguments(const std::vector<std::string>& args);

// Builds both paths for `folder` and creates its Temp folder when missing.
WorkingPaths make_working_paths(const std::string& folder);

} // namespace grivo
