#include "app/documentation.h"

#include "app/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace grivo {

QString documentation_file(const QString& programFolder, const QString& shippedFolder) {
    const QString inProgramFolder = QDir(programFolder).filePath("Grivo.htm");
    if (QFileInfo::exists(inProgramFolder)) return inProgramFolder;
    return QDir(shippedFolder).filePath("Grivo.htm");
}

void affiche_documentation(const QString& programFolder) {
    const QString shipped = QString::fromStdString(
        shipped_data_folder(QCoreApplication::applicationDirPath().toStdString()));
    QDesktopServices::openUrl(QUrl::fromLocalFile(documentation_file(programFolder, shipped)));
}

} // namespace grivo
