#pragma once
// What the window benches share: Qt offscreen with no desktop bus, and the largest tune opened
// in a whole window, its book view shown at 1280 x 900.

#include "largest_tune.h"
#include "score/book_canvas.h"
#include "score/book_view.h"
#include "score/score_import.h"
#include "window/form1.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtGlobal>

#include <fstream>
#include <string>

namespace grivo::bench {

// Before the QApplication is made.
inline void offscreen() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/grivo-bench-bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/grivo-bench-bus");
}

// The largest tune written as a MIDI file in a folder of the bench's own.
struct LargestTuneFile {
    QTemporaryDir dir;
    std::string midi = dir.filePath("grand.mid").toStdString();
    LargestTuneFile() { std::ofstream(midi, std::ios::binary) << largest_tune(); }
};

// That file opened by the window, its book view shown; `image` takes a screenful.
struct LargestBookWindow : LargestTuneFile {
    Form1 f{dir.path().toStdString()};
    BookView& view = opened();
    BookCanvas& canvas = *view.Carton;
    QImage image{canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied};

private:
    BookView& opened() {
        f.scoreImport->ouvre_fichier(midi);
        BookView& v = *f.Apercu_carton;
        v.resize(1280, 900);
        v.ouvrir();
        return v;
    }
};

} // namespace grivo::bench
