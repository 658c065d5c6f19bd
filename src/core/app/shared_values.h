#pragma once
// Values shared by every subsystem of the main window, with their start-up values.
// The settings themselves live in the window's fields; these are the program's own values.
// The receive mode of the link (DataMode) is the link's own (link/receive_state.h).

#include <cstdint>
#include <string>

namespace grivo {

struct SharedValues {
    // Application values.
    std::string chemin_appli;  // program folder followed by a separator
    std::string chemin_midid;  // <program folder>/Temp/midid.dat
    std::string fichier_param; // file name (no folder) of the parameter file loaded last
    std::int32_t reserve_param = 0;
    std::int32_t nb_perforations = 0;

    // Main-window values.
    bool PerforationEnCours = false;
    bool RestitutionEnCours = false;
    double pas_perfo_mm = 0.0;
    bool ModeSimulation = false;
    bool FinModifiee = false;
};

} // namespace grivo
