#pragma once
// The instrument's side file NAME.set.grivo beside NAME.set: the settings of an instrument and
// its machine that the .set layout has no line for, in INI (QSettings), loaded and saved with
// the .set. The .set itself keeps its layout byte for byte; a .set without a side file has
// every setting of the side file at its default.

#include <QString>
#include <map>
#include <string>

namespace grivo {

struct SideSettings {
    // Folds of the cardboard every so many mm, as typed; "" for a book without folds.
    QString pas_plis;
    // The machine's width in X motor steps (the frames' unit), which bounds the wait for an
    // origin search; "" for the default (the widest track position plus Text_origineX). Read
    // only: set in the file by hand, kept as it is when the file is written.
    QString largeur_pas;
    // Width along the cardboard of the key that reads it, mm, as typed; "" for the default
    // (grivo-cli reads it too, config/side_settings.h).
    QString largeur_touche;
    // The fast mode of our firmware chosen ("Mode rapide" ticked); written with the .set by
    // write_fast_mode_choice.
    bool mode_rapide = false;
    // Its ramps: the shortest step along a ramp (µs, the top speed) and the acceleration
    // (steps/s², in the frame's steps), per axis, as typed; "" or 0 for no ramp on that axis.
    // Read only, like the machine's width.
    QString duree_pas_min_x_us;
    QString duree_pas_min_y_us;
    QString acceleration_x;
    QString acceleration_y;
    // The streamed mode's settle time before each stroke, ms (none or 0: none).
    QString stabilisation_ms;
    // The margins "Réglage du mode rapide" keeps below the limits it finds, percent of the top
    // speed and of the acceleration, as typed; "" for the defaults (75 and 60). Read only.
    QString marge_vitesse;
    QString marge_acceleration;
    // The thinnest bridge the arrangement leaves between two notes (mm), as typed; "" for the
    // bridge planner's "Mini" as it is. Read only, like the machine's width.
    QString pont_min;
    // The drum tracks: General MIDI note -> track index ([percussion] 36=5). Read only.
    std::map<int, int> percussion;
};

// NAME.set.grivo for the parameter file at `setPath` (the file system's bytes).
std::string side_file_path(const std::string& setPath);

// The settings of the side file of `setPath`; the defaults when it does not exist.
SideSettings read_side_file(const std::string& setPath);

// Writes the side file of `setPath` (through a temporary file): the fold pitch and the key's
// width; every other key of the file is kept. Nothing is written, and true is returned, when
// they are at their defaults and there is no side file yet.
bool write_side_file(const std::string& setPath, const SideSettings& s);
// Writes the fast mode's choice into the side file of `setPath`, the same way.
bool write_fast_mode_choice(const std::string& setPath, bool mode_rapide);
// Writes the fast mode's ramps into the side file of `setPath`, the same way ("" removes a
// key: no ramp on that axis).
bool write_fast_mode_ramps(const std::string& setPath, const QString& duree_pas_min_x_us,
                           const QString& acceleration_x, const QString& duree_pas_min_y_us,
                           const QString& acceleration_y);

} // namespace grivo
