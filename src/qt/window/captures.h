#pragma once
// Pictures of the window for the documentation and for checking the layout by eye.

#include <QString>

namespace grivo {

class Form1;

// Shows the window and writes PNG pictures of its three pages, of the bridge planner open, of
// the About box, of the book view (empty, the example tune converted, during a run, zoomed in)
// and of the message journal into `folder` (created when missing). Returns 0 when every picture
// was written, 1 otherwise.
int captures_ecran(Form1& f, const QString& folder);

} // namespace grivo
