#include "app/documentation.h"

#include <QDir>
#include <QFileInfo>

namespace grivo {

QString documentation_file(const QString& programFolder, const QString& executableFolder) {
    const QString inProgramFolder = QDir(programFolder).filePath("Grivo.htm");
    if (QFileInfo::exists(inProgramFolder)) return inProgramFolder;
    return QDir(executableFolder).filePath("Grivo.htm");
}

} // namespace grivo
