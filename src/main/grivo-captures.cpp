// Pictures of the window on a simulated machine served in the program, for the guide.
//   grivo-captures --dossier DIR --captures OUT
//     DIR is the program folder to work in (a fresh temporary one); the PNG files go to OUT.

#include "app/command_line.h"
#include "app/paths.h"
#include "app/translations.h"
#include "simline/captures.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Grivo");
    std::setlocale(LC_NUMERIC, "C");
    grivo::traductions_francaises(&app);

    std::vector<std::string> args(argv + 1, argv + argc);
    const QString programs = QCoreApplication::applicationDirPath();
    const QString shipped =
        QString::fromStdString(grivo::shipped_data_folder(programs.toStdString()));
    const std::string folder = grivo::take_option(args, "--dossier");
    const std::string out = grivo::take_option(args, "--captures");
    if (folder.empty() || out.empty() || !args.empty()) {
        std::fprintf(stderr, "usage : grivo-captures --dossier DOSSIER --captures SORTIE\n");
        return 2;
    }
    return grivo::captures_ecran(folder, shipped, QString::fromStdString(out));
}
