#pragma once
// The window "Aperçu du carton": the book drawn at scale from the punch list, the scale and the
// parameter set (BookCanvas), what a click on a hole tells, the checks of the book (notes
// outside the scale, notes merged, thin bridges, holes on a fold) with their times, steps and
// tracks, the fold pitch of the instrument, the run's follow-up, and the export of the book to
// SVG, PDF or DXF at 1:1.

#include "book/book_export.h"
#include "score/book_pages.h"

#include <QMainWindow>
#include <cstddef>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace grivo {

class BookCanvas;
class BookModel;
class Dialogs;
class RunFollow;
class SuiviPanel;

class BookView : public QMainWindow {
    Q_OBJECT
public:
    BookView(BookModel& model, RunFollow& follow, Dialogs& dialogs, QWidget* parent);

    BookCanvas* Carton = nullptr;
    QLabel* Info_trou = nullptr;     // the hole clicked
    QLabel* Resume_carton = nullptr; // length, holes, bounds
    QTabWidget* Verifications = nullptr;
    QListWidget* Liste_hors_gamme = nullptr;
    QListWidget* Liste_fusions = nullptr;
    QListWidget* Liste_ponts_fins = nullptr;
    QListWidget* Liste_plis = nullptr;
    QLineEdit* Pas_plis = nullptr; // folds every so many mm, the instrument's
    QLineEdit* Saignee = nullptr;  // kerf of the laser cutter, mm
    SuiviPanel* Suivi = nullptr;
    QAction* Exporter_svg = nullptr;
    QAction* Exporter_pdf = nullptr;
    QAction* Exporter_dxf = nullptr;
    QAction* Page_A4 = nullptr;
    QAction* Page_A3 = nullptr;
    QAction* Page_long = nullptr;
    QAction* Zoom_avant = nullptr;
    QAction* Zoom_arriere = nullptr;
    QAction* Ajuster_largeur = nullptr;
    QAction* Suivre_tete = nullptr;

    void ouvrir(); // shows the window in front, its book up to date
    void montrerTrou(std::size_t punch);
    score::PageFormat formatPages() const;
    // Exports to `path`; false with the reason shown.
    bool exporter(ExportKind kind, const QString& path);
    // The folder an export dialog opens in: that of the MIDI file, else the program folder's.
    QString dossierExport() const;

private:
    void buildMenus();
    void buildSide();
    void rafraichir();
    void remplirVerifications(const score::BookGeometry& g);
    void demanderExport(ExportKind kind);

    BookModel& model_;
    Dialogs& dialogs_;
};

} // namespace grivo
