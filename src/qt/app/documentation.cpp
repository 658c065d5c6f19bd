/*
 * Finds the user guide and hands it to the desktop, falling back on a message box that shows its
 * path.
 */
#include "app/documentation.h"

#include "app/dialogs.h"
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
    // Returned without checking that it exists, so the caller gets a path in every case.
    return QDir(shippedFolder).filePath("Grivo.htm");
}

void affiche_documentation(const QString& programFolder, Dialogs& dialogs) {
    const QString shipped = QString::fromStdString(
        shipped_data_folder(QCoreApplication::applicationDirPath().toStdString()));
    const QString file = documentation_file(programFolder, shipped);
    // True means the desktop accepted the request, and the message is skipped.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return;
    dialogs.message(
        QStringLiteral("Aucun programme pour ouvrir le guide (xdg-open et un navigateur) :\r\n%1")
            .arg(file));
}

} // namespace grivo
