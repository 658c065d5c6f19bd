// grivo FICHIER.mid, as a file manager opens a tune: the file opened as --midi opens it, with the
// parameter file loaded last (kept in the preferences); with none, the start-up prompt asks for
// one and the tune opens once the operator has loaded it. On a whole window and the machine in
// process.

#include "book_plan.h"
#include "window_with_machine.h"

#include "app/paths.h"
#include "config/parameter_file.h"
#include "score/perforation_panel.h"
#include "score/score_import.h"
#include "window/startup_options.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

// The tune written in the window's folder, and grivo's own reading of "grivo FILE".
StartupOptions bare_file(const QString& path) {
    std::vector<std::string> args = expand_file_arguments({QFile::encodeName(path).toStdString()});
    return take_startup_options(args);
}

} // namespace

TEST(OpenTune, TheLastParameterFileIsLoadedThenTheTuneOpened) {
    QSettings("grivo", "grivo").remove("parametres/dernier");
    WindowWithMachine first;
    garder_dernier_parametres(*first.f);
    ASSERT_TRUE(first.loadSet(run_set(WindowWithMachine::kPort)));
    EXPECT_EQ(dernier_parametres(*first.f),
              QFile::encodeName(first.path("Orgue.set")).toStdString());

    WindowWithMachine second(instant_machine(), first.folder());
    const QString tune = second.path("air.mid");
    ASSERT_TRUE(write_file(tune, QByteArray::fromStdString(tune_file(short_tune()))));
    const StartupOptions o = bare_file(tune);
    EXPECT_EQ(o.ouvrir, QFile::encodeName(tune).toStdString());
    apply_startup_options(*second.f, o);
    ASSERT_TRUE(second.waitFor([&] { return second.f->Frame3->Command11->isEnabled(); }));
    EXPECT_EQ(second.f->v.fichier_param, "Orgue.set");
    EXPECT_TRUE(second.f->SComm1->isOpen());
    EXPECT_EQ(second.f->scoreImport->valeurs.fichier_midi, QFile::encodeName(tune).toStdString());
    EXPECT_TRUE(second.f->Frame3->Label_defautP->text().startsWith("Prêt à perforer - "));
}

TEST(OpenTune, WithoutAParameterFileTheTuneWaitsForOne) {
    QSettings("grivo", "grivo").remove("parametres/dernier");
    WindowWithMachine w;
    garder_dernier_parametres(*w.f);
    const QString tune = w.path("air.mid");
    ASSERT_TRUE(write_file(tune, QByteArray::fromStdString(tune_file(short_tune()))));
    apply_startup_options(*w.f, bare_file(tune));
    ASSERT_TRUE(w.waitFor([&] {
        return w.f->Frame3->Label_defautP->text() == QString::fromUtf8(kInviteParametres);
    }));
    w.waitFor([] { return false; }, 3000); // nothing else happens meanwhile
    EXPECT_TRUE(w.f->scoreImport->valeurs.fichier_midi.empty());
    EXPECT_FALSE(w.f->Frame3->Command11->isEnabled());

    // The operator loads a parameter file: the tune opens.
    ASSERT_TRUE(w.loadSet(run_set(WindowWithMachine::kPort)));
    ASSERT_TRUE(w.waitFor([&] { return w.f->Frame3->Command11->isEnabled(); }));
    EXPECT_EQ(w.f->scoreImport->valeurs.fichier_midi, QFile::encodeName(tune).toStdString());
    // Once only: a parameter file loaded again opens nothing more.
    const std::string opened = w.f->scoreImport->valeurs.fichier_midi;
    ASSERT_TRUE(w.openMidi(tune_file(short_tune())));
    w.f->parameterFile->loadFile(QFile::encodeName(w.path("Orgue.set")).toStdString());
    EXPECT_EQ(w.f->scoreImport->valeurs.fichier_midi,
              QFile::encodeName(w.midiPath(0)).toStdString());
    EXPECT_NE(w.f->scoreImport->valeurs.fichier_midi, opened);
}
