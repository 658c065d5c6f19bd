#pragma once
// Working folders: the program folder (chemin_appli) and the event listing (chemin_midid).

#include <string>
#include <vector>

namespace grivo {

struct WorkingPaths {
    std::string chemin_appli;  // folder followed by '/'
    std::string chemin_midid;  // chemin_appli + "Temp/midid.dat"
};

// The folder named by "--dossier DIR" in args, else by the environment variable GRIVO_DOSSIER,
// else `exe_dir`. Removes "--dossier DIR" from args.
std::string choose_program_folder(std::vector<std::string>& args, const std::string& exe_dir);

// Builds both paths for `folder` and creates its Temp folder when missing.
WorkingPaths make_working_paths(const std::string& folder);

} // namespace grivo
