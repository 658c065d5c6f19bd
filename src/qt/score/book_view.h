#pragma once
// The window "Aperçu du carton": the book drawn at scale from the punch list, the scale and the
// parameter set (BookCanvas), what a click on a hole tells, the notes outside the scale with
// their times, the run's follow-up, and the export of the book to SVG or PDF at 1:1.

#include "score/book_pages.h"

#include <QMainWindow>
#include <cstddef>

class QAction;
class QLabel;
class QListWidget;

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
    QListWidget* Liste_hors_gamme = nullptr;
    SuiviPanel* Suivi = nullptr;
    QAction* Exporter_svg = nullptr;
    QAction* Exporter_pdf = nullptr;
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
    // Exports to `path` (kind from the menu entry used); false with the reason shown.
    bool exporter(bool pdf, const QString& path);

private:
    void buildMenus();
    void buildSide();
    void rafraichir();
    void demanderExport(bool pdf);

    BookModel& model_;
    Dialogs& dialogs_;
};

} // namespace grivo
