#include "window/demo.h"

#include "config/parameter_file.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/form1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <sys/prctl.h>

namespace grivo {

Demo::Demo() : dir_(QDir::tempPath() + "/grivo-demo-XXXXXX") {}

Demo::~Demo() {
    if (sim_.state() != QProcess::NotRunning) {
        sim_.terminate();
        sim_.waitForFinished(2000);
    }
}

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
    QDir(dir_.path()).mkpath("ports");
    return dir_.path();
}

bool Demo::startMachine(const QString& shippedDir, QString* error) {
    QString program = QDir(shippedDir).filePath("grivo-sim");
    if (!QFileInfo(program).isExecutable()) program = QStandardPaths::findExecutable("grivo-sim");
    if (program.isEmpty()) {
        *error = "grivo-sim introuvable";
        return false;
    }
    const QString ports = QDir(dir_.path()).filePath("ports");
    qputenv("GRIVO_PORTS", QFile::encodeName(ports));
    // The simulator must not outlive the program, whichever way the program ends.
    sim_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim_.start(program, {"--dossier", ports, "--port", QString::number(kPort), "--vitesse", "1",
                         "--livre", QDir(dir_.path()).filePath("livre.txt"), "--journal",
                         QDir(dir_.path()).filePath("journal.txt")});
    if (!sim_.waitForStarted(5000)) {
        *error = "grivo-sim ne démarre pas";
        return false;
    }
    // The simulator prints its ready line once the port exists.
    const QString link = QDir(ports).filePath(QString("COM%1").arg(kPort));
    while (!QFileInfo(link).exists()) {
        if (!sim_.waitForReadyRead(5000) && !QFileInfo(link).exists()) {
            *error = "grivo-sim ne répond pas";
            return false;
        }
    }
    return true;
}

void Demo::run(Form1& window) {
    window.parameterFile->loadFile(
        QFile::encodeName(QDir(dir_.path()).filePath("Demo.set")).toStdString());
    // The tune as the next file of a one-file sequence: converted without the dialog.
    window.Frame3->Liste_fichiers->clear();
    ajout_fichier(*window.Frame3->Liste_fichiers,
                  QFile::encodeName(QDir(dir_.path()).filePath("Demo.mid")).toStdString());
    window.v.fichiers_restants = 1;
    window.v.index_fichier = 0;
    window.v.SuiteFichiers = true;
    window.scoreImport->Ouvre_midi_Click();
    window.v.SuiteFichiers = false;
}

} // namespace grivo
