// The MIDI file dialog as Qt shows it: *.mid, *.midi and *.kar in any letter case, nothing
// else; its columns readable at its default size; its texts French.

#include "app/dialogs.h"
#include "app/translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace grivo;

namespace {

// Label and patterns alternate between bars, the patterns split by semicolons. The test expects
// the first label, "Fichiers Midi (*.mid *.midi *.kar)", to come back as the dialog's first name
// filter.
const QString kMidi = "Fichiers Midi (*.mid *.midi *.kar)|*.mid;*.midi;*.kar|Tous (*.*)|*.*|";

// The four bytes written are what the size column shows later as "4 octets"; a short write counts
// as a failure.
bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("MThd") == 4;
}

// The names the dialog's list shows, once its folder is read.
QStringList shown(QFileDialog& d) {
    auto* view = d.findChild<QTreeView*>("treeView");
    if (!view) return {};
    QAbstractItemModel* model = view->model();
    QStringList out;
    // The file system model fills its rows from a background thread, so the events must run before
    // they appear. The number of tries bounds the wait when rows stay missing.
    for (int tries = 0; tries < 200; ++tries) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        const QModelIndex root = view->rootIndex();
        // Each try reads the list afresh, so no name is counted twice.
        out.clear();
        for (int r = 0; r < model->rowCount(root); ++r)
            out << model->index(r, 0, root).data().toString();
        if (out.size() >= 4) break;
    }
    // The sort compares character codes, capitals first: "Valse.MID" comes before "air.mid".
    out.sort();
    return out;
}

} // namespace

TEST(OpenDialog, MidiFilesInAnyCaseNothingElseReadableAndFrench) {
    traductions_francaises(qApp);
    QTemporaryDir dir;
    for (const char* name : {"Valse.MID", "air.mid", "Chant.Midi", "karaoke.KAR", "notes.txt",
                             "Orgue.set", "un nom de morceau assez long pour la colonne.mid"})
        ASSERT_TRUE(touch(dir.filePath(name)));
    // The dialog has no parent here, so the pointer owns it.
    std::unique_ptr<QFileDialog> d(dialogue_fichier(nullptr, dir.path() + "/", kMidi, false, true));
    d->show();
    EXPECT_EQ(shown(*d), QStringList({"Chant.Midi", "Valse.MID", "air.mid", "karaoke.KAR",
                                      "un nom de morceau assez long pour la colonne.mid"}));
    EXPECT_EQ(d->nameFilters().first(), "Fichiers Midi (*.mid *.midi *.kar)");

    // Every column wide enough for its heading and its widest cell.
    auto* view = d->findChild<QTreeView*>("treeView");
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    const QFontMetrics fm(view->font());
    QAbstractItemModel* model = view->model();
    for (int c = 0; c < view->header()->count(); ++c) {
        if (view->isColumnHidden(c)) continue;
        // The heading's hint is the starting minimum, and any wider cell text raises it. Hidden
        // columns are skipped above.
        int needed = view->header()->sectionSizeHint(c);
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
            needed = std::max(needed, fm.horizontalAdvance(
                                          model->index(r, c, view->rootIndex()).data().toString()));
        EXPECT_GE(view->columnWidth(c), needed) << "column " << c;
    }
    // The counterpart of the width check: columns wide enough for their texts must still fit
    // together in the view, within one pixel.
    EXPECT_LE(view->header()->length(), view->viewport()->width() + 1) << "no column cut off";

    // Its buttons and labels in French.
    QStringList buttons;
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
        buttons << b->text();
    // The ampersand marks the shortcut letter, so either form of the text will do.
    EXPECT_TRUE(buttons.contains("&Ouvrir") || buttons.contains("Ouvrir"))
        << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains("Annuler")) << buttons.join('|').toStdString();
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Nom");
    // Sizes, kinds and dates as a French desktop shows them, whatever the environment's locale.
    QStringList heads, air;
    for (int c = 0; c < 4; ++c)
        heads << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(heads, QStringList({"Nom", "Taille", "Type", "Modifié le"}));
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        if (model->index(r, 0, view->rootIndex()).data().toString() == "air.mid")
            for (int c = 1; c < 3; ++c)
                air << model->index(r, c, view->rootIndex()).data().toString();
    // The date column is left out because it changes with each run. Without a row named "air.mid"
    // the list stays empty and the comparison fails.
    EXPECT_EQ(air, QStringList({"4 octets", "Fichier Midi"}));
}
