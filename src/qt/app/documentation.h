#pragma once
// Where the user guide Grivo.htm is looked for.

#include <QString>

namespace grivo {

// Grivo.htm in the program folder; when it is not there (a program folder chosen with
// --dossier), the one beside the executable.
QString documentation_file(const QString& programFolder, const QString& executableFolder);

} // namespace grivo
