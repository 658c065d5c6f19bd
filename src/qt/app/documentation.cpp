/*
 * Picks the user guide's path: the program folder's copy if it exists, else the shipped one, whose
 * existence is not checked.
 */
#include "app/documentation.h"

#include <QDir>
#include <QFileInfo>

namespace grivo {

QString documentation_file(const QString& programFolder, const QString& shippedFolder) {
    const QString inProgramFolder = QDir(programFolder).filePath("Grivo.htm");
    if (QFileInfo::exists(inProgramFolder)) return inProgramFolder;
    return QDir(shippedFolder).filePath("Grivo.htm");
}

} // namespace grivo
