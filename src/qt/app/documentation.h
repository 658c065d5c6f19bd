#pragma once
// Where the user guide Grivo.htm is looked for.

#include <QString>

namespace grivo {

// Grivo.htm in the program folder; when it is not there (a program folder chosen with
// --dossier), the one among the shipped files (beside the executable in a build tree,
// share/grivo for an installed copy), with its pictures beside it.
QString documentation_file(const QString& programFolder, const QString& shippedFolder);

class Dialogs;

// The menu entry "Aide": that guide opened with the desktop's program for it, the shipped files
// being those of the running executable; when no program can open it (none to start, or the
// desktop refused), a message box says so with the guide's path, so that the operator can open
// it by hand.
void affiche_documentation(const QString& programFolder, Dialogs& dialogs);

} // namespace grivo
