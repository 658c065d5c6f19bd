#pragma once
// The reading of images for the window: the module grivo-lecture.so, loaded the first time a
// book is read (OpenCV and its codecs are some 130 libraries and 50 MB: the window loads them
// only then). It lies beside the executable in a build tree, in libexec/grivo beside bin/
// once installed, with the programs of grivo-cli.

#include "vision/reader_api.h"

#include <QString>

namespace grivo {

// The module's table; nullptr with the reason in `why` when it cannot be loaded.
const vision::ReaderApi* module_de_lecture(QString& why);
// The module at `path` (a test, the pictures of the guide), kept as the module of the window.
const vision::ReaderApi* charger_module_de_lecture(const QString& path, QString& why);

} // namespace grivo
