#include "window/demo.h"

#include "app/run_progress.h"
#include "config/parameter_file.h"
#include "run/punch_warning.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/exit_sequence.h"
#include "window/form1.h"

#include <QCoreApplication>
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
    // The pictures of the guide, for "Aide" (the guide without them is still readable), and the
    // firmware image, for "Programmation Atmega".
    for (const char* folder : {"guide", "Grivo_uploader/Binaire"}) {
        const QDir from(QDir(shippedDir).filePath(folder));
        QDir(dir_.path()).mkpath(folder);
        for (const QString& name : from.entryList({"*.png", "*.hex"}, QDir::Files))
            QFile::copy(from.filePath(name),
                        QDir(dir_.path()).filePath(QString(folder) + "/" + name));
    }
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

void Demo::run(Form1& window, bool leave) {
    if (leave) {
        // Once the run is over (its end sequence done), the program's exit sequence; its last
        // step leaves the event loop instead of ending every process of the program.
        window.exitSequence->terminator = [] { QCoreApplication::exit(0); };
        connect(window.progress, &RunProgress::runEnded, &window,
                [&window](bool completed, const QString&) {
                    QTimer::singleShot(0, &window, [&window, completed] {
                        if (!completed)
                            window.exitSequence->terminator = [] { QCoreApplication::exit(1); };
                        window.exitSequence->run();
                    });
                });
    }
    window.parameterFile->loadFile(
        QFile::encodeName(QDir(dir_.path()).filePath("Demo.set")).toStdString());
    const OpenResult ouvert = window.scoreImport->ouvre_fichier(
        QFile::encodeName(QDir(dir_.path()).filePath("Demo.mid")).toStdString());
    // The whole job: the book punched on the simulated machine.
    if (ouvert.trous)
        window.avertissement->perforer();
    else if (leave)
        QCoreApplication::exit(1); // nothing to punch: nothing will end
}

void Demo::nettoyer() {
    sim_.stop();
    if (dir_.autoRemove()) dir_.remove();
}

} // namespace grivo
