#include "window/demo.h"

#include "score/score_import.h"

#include "config/parameter_file.h"
#include "run/punching_run.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/form1.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace grivo {

Demo::Demo() : dir_(QDir::tempPath() + "/grivo-demo-XXXXXX") {}

Demo::~Demo() = default;

QString Demo::prepareFolder(const QString& shippedDir, QString* error) {
    if (!dir_.isValid()) {
        *error = "Dossier temporaire impossible à créer";
        return {};
    }
    for (const char* name : {"Demo.set", "Demo.mid", "Grivo.htm"}) {
        const QString from = QDir(shippedDir).filePath(name);
        if (!QFile::copy(from, QDir(dir_.path()).filePath(name))) {
            *error = QString("Fichier de démonstration introuvable : %1").arg(from);
            return {};
        }
    }
    // The pictures of the guide, for "Aide" (the guide without them is still readable).
    const QDir guide(QDir(shippedDir).filePath("guide"));
    QDir(dir_.path()).mkpath("guide");
    for (const QString& name : guide.entryList({"*.png"}, QDir::Files))
        QFile::copy(guide.filePath(name), QDir(dir_.path()).filePath("guide/" + name));
    QDir().mkpath(portsFolder());
    return dir_.path();
}

QString Demo::portsFolder() const {
    return QDir(dir_.path()).filePath("ports");
}

bool Demo::startMachine(const QString& shippedDir, QString* error) {
    SimulatorLaunch launch;
    launch.program = SimulatorProcess::findProgram(shippedDir);
    if (launch.program.isEmpty()) {
        *error = "grivo-sim introuvable";
        return false;
    }
    launch.portsFolder = portsFolder();
    launch.port = kPort;
    launch.journal = QDir(dir_.path()).filePath("journal.txt");
    launch.book = QDir(dir_.path()).filePath("livre.txt");
    launch.options = {"--vitesse", "0"};
    launch.forwardErrors = true;
    if (!sim_.start(launch)) {
        *error = sim_.error();
        return false;
    }
    return true;
}

void Demo::run(Form1& window) {
    window.parameterFile->loadFile(
        QFile::encodeName(QDir(dir_.path()).filePath("Demo.set")).toStdString());
    const OpenResult ouvert = window.scoreImport->ouvre_fichier(
        QFile::encodeName(QDir(dir_.path()).filePath("Demo.mid")).toStdString());
    // The whole job: the book punched on the simulated machine.
    if (ouvert.trous) window.punchingRun->Command11_Click();
}

} // namespace grivo
