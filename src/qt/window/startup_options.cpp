#include "window/startup_options.h"

#include "app/command_line.h"
#include "config/parameter_file.h"
#include "window/form1.h"

#include <QTimer>

namespace grivo {

StartupOptions take_startup_options(std::vector<std::string>& args) {
    StartupOptions o;
    o.parametres = take_option(args, "--parametres");
    return o;
}

void apply_startup_options(Form1& window, const StartupOptions& options) {
    QTimer::singleShot(0, &window, [&window, options] {
        if (!options.parametres.empty()) window.parameterFile->loadFile(options.parametres);
    });
}

} // namespace grivo
