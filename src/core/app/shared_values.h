#pragma once
// Values shared by several subsystems of the main window, with their start-up values, and the
// one subsystem that writes each (the others only read it). The settings themselves live in the
// window's fields; the run's state is RunStateKeeper's, the axes' values AxisPrimitives', the
// plan and the sequence ScoreImport's. The receive mode of the link (DataMode) is the link's own
// (link/receive_state.h).

#include <cstdint>
#include <string>

namespace grivo {

struct SharedValues {
    // Application values.
    std::string chemin_appli;  // program folder followed by a separator (Form1)
    std::string chemin_midid;  // <program folder>/Temp/midid.dat (Form1)
    std::string fichier_param; // name (no folder) of the parameter file loaded last (ParameterFile)
    std::int32_t reserve_param = 0;   // ParameterFile
    std::int32_t nb_perforations = 0; // strokes of the book (AxisPrimitives)

    // Main-window values.
    bool PerforationEnCours = false; // a run has started since start-up (PunchingRun)
    bool RestitutionEnCours = false; // a restored context is being resumed (RunStateKeeper)
    // NbpasY x PasmotY: set by the conversion (ScoreImport) and by the switch to the page
    // "Moteurs et poinçon" (PageSwitcher), both from the same two fields.
    double pas_perfo_mm = 0.0;
    bool ModeSimulation = false; // the plan punches nothing (ScoreImport)
    bool FinModifiee = false;    // the end bound was edited (RunControl)
};

} // namespace grivo
