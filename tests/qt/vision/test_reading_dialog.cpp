// "Lire un carton numérisé" of the book view, in the whole window on the virtual clock: a scan
// of a drawn book read on a thread of its own (the window answering meanwhile), its preview,
// its doubtful hole listed with its place, the book file written (the bytes grivo-cli lire
// writes) and opened as the book in hand; a reading cancelled; a refusal shown; nothing
// written but when asked.

#include "../score/import_session.h"
#include "book_pieces.h"
#include "cli_run.h"
#include "config/parameter_file.h"
#include "score/book_view.h"
#include "vision/reader_module.h"
#include "vision/reading_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace grivo;
using namespace grivo::test;

namespace {

constexpr int kReadingLimitMs = 60000;

SetValues bridged() {
    SetValues s = default_set();
    s["PontY"] = "2";
    return s;
}

const DrawnBook& book() {
    static QTemporaryDir dir;
    static const DrawnBook d =
        drawn_book(dir.path().toStdString(), tune(scale_of(bridged()), 5, 1), bridged(), 150);
    return d;
}

std::string file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

struct ReadingSession : ImportSession {
    QString set;
    ReadingSession() {
        QString why;
        EXPECT_NE(charger_module_de_lecture(GRIVO_BIN_DIR "/grivo-lecture.so", why), nullptr)
            << why.toStdString();
        set = dir.filePath("Orgue.set");
        EXPECT_TRUE(write_file(set, set_file_bytes(book().fields)));
        f.parameterFile->loadFile(QFile::encodeName(set).toStdString());
        f.Apercu_carton->ouvrir();
        f.Apercu_carton->Lire_carton->trigger();
    }
    ReadingDialog* dialog() { return f.Lecture_carton; }
    QString image(const QString& name, const cv::Mat& m) {
        const QString path = dir.filePath(name);
        cv::imwrite(path.toStdString(), m);
        return path;
    }
    // Lire, then the reading's end, the window answering all along.
    void read() {
        dialog()->Lire->click();
        EXPECT_TRUE(dialog()->enCours());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog()->enCours(); }, kReadingLimitMs));
    }
};

} // namespace

TEST(ReadingDialog, AScanReadPreviewedItsDoubtfulHoleListedTheBookWrittenAndOpened) {
    ReadingSession s;
    ASSERT_TRUE(s.dialog()->isVisible());
    EXPECT_EQ(s.dialog()->Parametres_lecture->text(), "Orgue.set") << "the one loaded";
    EXPECT_EQ(s.dialog()->Sens_lecture->count(), 4);

    // The drawn book with a hole punched between tracks 3 and 4, where the book has none.
    const DrawnBook& d = book();
    const Printed p = print(d, score::PageFormat::Long, 0, 150);
    cv::Mat scan = p.grey.clone();
    const double x = (d.instrument.x_mm[2] + d.instrument.x_mm[3]) / 2;
    double y = 40;
    while (!clear_of_openings(d.drawn, x, y, 3, 1))
        y += 1;
    const double half = d.instrument.punch_mm / 2;
    cv::rectangle(scan, p.px(x - half, y - half), p.px(x + half, y + half), cv::Scalar(25),
                  cv::FILLED);
    // A TIFF, which the preview decodes as the reader does (Qt has no TIFF of its own here).
    const QString path = s.image("scan.tif", scan);
    s.dialogs.openAnswers.push_back({path});
    s.dialog()->Ajouter_images->click();
    ASSERT_EQ(items(s.dialog()->Liste_images), QStringList{path});

    s.read();
    const QString result = s.dialog()->Resultat_lecture->text();
    EXPECT_TRUE(result.contains(" ouvertures lues (")) << result.toStdString();
    EXPECT_TRUE(result.contains("), 1 douteuse")) << result.toStdString();
    EXPECT_EQ(s.dialog()->Progression_lecture->value(), 1);
    ASSERT_EQ(s.dialog()->Liste_douteux->count(), 1);
    const QString doubtful = s.dialog()->Liste_douteux->item(0)->text();
    EXPECT_TRUE(doubtful.startsWith("trou entre deux pistes : piste ")) << doubtful.toStdString();
    EXPECT_TRUE(doubtful.contains(QString(" mm du début"))) << doubtful.toStdString();
    ASSERT_FALSE(s.dialog()->Apercu_lecture->pixmap().isNull());
    const QImage before = s.dialog()->Apercu_lecture->pixmap().toImage();
    // What was found drawn in colour over the grey scan: the openings in red, the edges in blue.
    int red = 0, blue = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QColor c = before.pixelColor(x, y);
            red += c.red() > c.green() + 60;
            blue += c.blue() > c.red() + 60;
        }
    EXPECT_GT(red, 1000);
    EXPECT_GT(blue, 500);
    s.dialog()->Liste_douteux->setCurrentRow(0);
    EXPECT_NE(s.dialog()->Apercu_lecture->pixmap().toImage(), before)
        << "the doubtful hole chosen is drawn thicker";

    // Written where the operator says, beside the image by default: the bytes of grivo-cli lire.
    const QString out = s.dir.filePath("scan-livre.mid");
    s.dialogs.saveAnswers.push_back(out);
    ASSERT_TRUE(s.dialog()->Ouvrir_carton->isEnabled());
    s.dialog()->Ouvrir_carton->click();
    EXPECT_EQ(s.dialogs.initialPaths.back(), out);
    const QString cli_out = s.dir.filePath("cli.mid");
    const CliRun cli = run_cli({"lire", path, "--parametres", s.set, "--midi", cli_out});
    ASSERT_EQ(cli.code, 0) << cli.err;
    EXPECT_EQ(file_bytes(out), file_bytes(cli_out));
    EXPECT_NE(cli.err.find(doubtful.toStdString()), std::string::npos)
        << "the same line for the same hole: " << cli.err;
    // The book in hand: the file opened, the book view shown, the dialog closed.
    EXPECT_EQ(QFile::decodeName(s.valeurs().fichier_midi.c_str()), out);
    EXPECT_FALSE(s.valeurs().PunchList.empty());
    EXPECT_TRUE(s.f.Apercu_carton->isVisible());
    EXPECT_FALSE(s.dialog()->isVisible());
}

TEST(ReadingDialog, ACancelStopsTheSeriesAndARefusalIsShownNothingWritten) {
    ReadingSession s;
    // Six pieces: at most four are read at a time, so a stop at once leaves some unread.
    QStringList paths;
    int k = 0;
    for (const cv::Mat& m : pieces(book(), 6, 25, 150))
        paths << s.image(QString("pli%1.png").arg(++k), m);
    s.dialogs.folderAnswers.push_back(s.dir.path());
    s.dialog()->Ajouter_dossier->click();
    ASSERT_EQ(items(s.dialog()->Liste_images), paths) << "the folder's images in their order";
    s.dialog()->Lire->click();
    ASSERT_TRUE(s.dialog()->Annuler_lecture->isEnabled());
    s.dialog()->Annuler_lecture->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.dialog()->enCours(); }, kReadingLimitMs));
    EXPECT_EQ(s.dialog()->Resultat_lecture->text(), "Lecture interrompue");
    EXPECT_FALSE(s.dialog()->Ouvrir_carton->isEnabled());
    EXPECT_TRUE(s.dialog()->Lire->isEnabled());

    // Read again, whole: the six pieces make the book, its progress to the end.
    s.read();
    EXPECT_TRUE(s.dialog()->Resultat_lecture->text().contains(" ouvertures lues ("))
        << s.dialog()->Resultat_lecture->text().toStdString();
    EXPECT_EQ(s.dialog()->Progression_lecture->value(), 6);
    EXPECT_EQ(s.dialog()->Image_apercu->count(), 6);

    // An image without cardboard: the reason, named, and nothing to write.
    s.dialog()->Vider_images->click();
    const QString blank = s.image("vide.png", cv::Mat(600, 400, CV_8U, cv::Scalar(230)));
    s.dialogs.openAnswers.push_back({blank});
    s.dialog()->Ajouter_images->click();
    s.read();
    EXPECT_TRUE(
        s.dialog()->Resultat_lecture->text().startsWith("Image 1 (vide.png) : Aucun carton trouvé"))
        << s.dialog()->Resultat_lecture->text().toStdString();
    EXPECT_FALSE(s.dialog()->Ouvrir_carton->isEnabled());
    EXPECT_EQ(s.dialog()->Liste_douteux->count(), 0);
    const QStringList written = QDir(s.dir.path()).entryList({"*.mid"});
    EXPECT_TRUE(written.isEmpty()) << written.join(' ').toStdString();
}
