#pragma once
// The frames of the main window, one builder per frame or group of frames. Each creates its
// widgets as children of `page`, with their captions, tooltips and start states, and fills the
// members of `f` that name them. The window places the frames afterwards.

class QWidget;

namespace grivo {

class Form1;

// Page "Perforation": "Fichier Midi" with "Contrôle" and the controls kept off screen
// (run/frame_midi.cpp).
void build_midi_frame(Form1& f, QWidget* page);
// Page "Définition des notes": the scale (config/frame_scale.cpp).
void build_scale_frame(Form1& f, QWidget* page);
// Page "Définition des notes": "Calcul Nb pas X" and "Divers" (config/frame_note_tools.cpp).
void build_note_tools(Form1& f, QWidget* page);
// Page "Moteurs et poinçon": "Paramètres Y", "Paramètres X", "Ponts Y", the bridge planner, and
// the never-shown "Axes (port série)" (config/frame_axis_settings.cpp).
void build_axis_settings(Form1& f, QWidget* page);
// Page "Moteurs et poinçon": "Interface Machine" (link/frame_machine.cpp).
void build_machine_frame(Form1& f, QWidget* page);
// "Paramètres des 3 axes", "Détecteurs", "Calibration", and the buttons "Origine" and
// "Perforer" of the notes page (manual/frame_manual.cpp).
void build_manual_frames(Form1& f, QWidget* page);

} // namespace grivo
