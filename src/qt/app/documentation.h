#pragma once
// Where the user guide Grivo.htm is looked for.

#include <QString>

namespace grivo {

// Grivo.htm in the program folder; when it is not there (a program folder chosen with
// --dossier), the one among the shipped files (beside the executable in a build tree,
// share/grivo for an installed copy), with its pictures beside it.
QString documentation_file(const QString& programFolder, const QString& shippedFolder);

// The menu entry "Aide": that file opened with the desktop's program for HTML, the shipped
// files being those of the running executable. Failures are not reported: without a program
// for HTML files nothing happens.
void affiche_documentation(const QString& programFolder);

} // namespace grivo
