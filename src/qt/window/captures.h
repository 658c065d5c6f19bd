#pragma once
// Pictures of the window for the documentation and for checking the layout by eye.

#include <QString>

namespace grivo {

class Form1;

// Shows the window and writes PNG pictures of its three pages, of the bridge planner open and
// of the About box into `folder` (created when missing). Returns 0 when every picture was
// written, 1 otherwise.
int captures_ecran(Form1& f, const QString& folder);

} // namespace grivo
