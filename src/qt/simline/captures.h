#pragma once
// Pictures of the window for the guide (share/guide) and for checking the layout by eye.

#include <QString>
#include <string>

namespace grivo {

// Copies the example instrument and tune from `shippedDir` into `programFolder`, makes the
// window there on a simulated machine served in this process (port 7, answering at once, with
// one punch cycle error scripted), and writes PNG pictures into `folder` (created when
// missing): the three pages, the bridge planner, the detector display, the About box, the
// EEPROM utility, the book view (empty, the example tune converted, during a run, zoomed in),
// the page "Perforation" ready, during the run and stopped on the fault, the run's follow-up
// and the message journal. Returns 0 when every picture was written, 1 otherwise.
int captures_ecran(const std::string& programFolder, const QString& shippedDir,
                   const QString& folder);

} // namespace grivo
