#include "score/book_view.h"

#include "app/dialogs.h"
#include "app/file_names.h"
#include "book/book_export.h"
#include "score/book_canvas.h"
#include "score/book_model.h"
#include "score/run_follow.h"
#include "score/score_import.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace grivo {

namespace {
QString metres(double mm) {
    return QString::fromStdString(score::longueur_texte(mm, decimal_separator()));
}
QString temps(double ms) {
    return QString::fromStdString(score::temps_texte(ms, decimal_separator()));
}
} // namespace

BookView::BookView(BookModel& model, RunFollow& follow, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window), model_(model), dialogs_(dialogs) {
    setObjectName("Apercu_carton");
    setWindowTitle("Aperçu du carton");
    Carton = new BookCanvas(model, this);
    Suivi = new SuiviPanel(follow, this);
    buildSide();
    buildMenus();
    connect(Carton, &BookCanvas::trouClique, this, &BookView::montrerTrou);
    connect(&model, &BookModel::aChange, this, &BookView::rafraichir);
    resize(900, 700);
}

void BookView::buildMenus() {
    QMenu* fichier = menuBar()->addMenu("Fichier");
    Exporter_svg = fichier->addAction("Exporter en SVG...");
    Exporter_svg->setObjectName("Exporter_svg");
    Exporter_pdf = fichier->addAction("Exporter en PDF...");
    Exporter_pdf->setObjectName("Exporter_pdf");
    QMenu* pages = fichier->addMenu("Pages");
    auto* group = new QActionGroup(this);
    auto format = [&](const char* name, const QString& caption) {
        QAction* a = pages->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        group->addAction(a);
        return a;
    };
    Page_A4 = format("Page_A4", "A4");
    Page_A3 = format("Page_A3", "A3");
    Page_long = format("Page_long", "Une seule bande (SVG pour découpe laser)");
    Page_A4->setChecked(true);
    fichier->addSeparator();
    QAction* fermer = fichier->addAction("Fermer");
    fermer->setShortcut(QKeySequence::Close);
    connect(Exporter_svg, &QAction::triggered, this, [this] { demanderExport(false); });
    connect(Exporter_pdf, &QAction::triggered, this, [this] { demanderExport(true); });
    connect(fermer, &QAction::triggered, this, &QWidget::close);

    QMenu* affichage = menuBar()->addMenu("Affichage");
    Zoom_avant = affichage->addAction("Zoom avant");
    Zoom_avant->setObjectName("Zoom_avant");
    Zoom_avant->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::Key_Plus)});
    Zoom_arriere = affichage->addAction("Zoom arrière");
    Zoom_arriere->setObjectName("Zoom_arriere");
    Zoom_arriere->setShortcuts({QKeySequence::ZoomOut, QKeySequence(Qt::Key_Minus)});
    Ajuster_largeur = affichage->addAction("Ajuster à la largeur");
    Ajuster_largeur->setObjectName("Ajuster_largeur");
    Ajuster_largeur->setShortcuts({QKeySequence("Ctrl+0"), QKeySequence(Qt::Key_0)});
    Suivre_tete = affichage->addAction("Suivre la tête");
    Suivre_tete->setObjectName("Suivre_tete");
    Suivre_tete->setCheckable(true);
    Suivre_tete->setChecked(true);
    connect(Zoom_avant, &QAction::triggered, Carton, &BookCanvas::zoomAvant);
    connect(Zoom_arriere, &QAction::triggered, Carton, &BookCanvas::zoomArriere);
    connect(Ajuster_largeur, &QAction::triggered, Carton, &BookCanvas::ajusterLargeur);
    connect(Suivre_tete, &QAction::toggled, Carton, &BookCanvas::setSuivre);
}

void BookView::buildSide() {
    auto* side = new QWidget(this);
    auto* v = new QVBoxLayout(side);
    Resume_carton = new QLabel(side);
    Resume_carton->setObjectName("Resume_carton");
    Resume_carton->setWordWrap(true);
    Info_trou = new QLabel("Cliquer sur un trou pour le décrire", side);
    Info_trou->setObjectName("Info_trou");
    Info_trou->setWordWrap(true);
    Info_trou->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Info_trou->setMinimumHeight(70);
    Info_trou->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Liste_hors_gamme = new QListWidget(side);
    Liste_hors_gamme->setObjectName("Liste_hors_gamme");
    v->addWidget(Resume_carton);
    v->addWidget(Info_trou);
    v->addWidget(Suivi);
    v->addWidget(new QLabel("Notes hors gamme :", side));
    v->addWidget(Liste_hors_gamme, 1);
    side->setMinimumWidth(230);

    auto* split = new QSplitter(this);
    split->addWidget(Carton);
    split->addWidget(side);
    split->setStretchFactor(0, 1);
    setCentralWidget(split);
}

void BookView::ouvrir() {
    show();
    rafraichir();
    raise();
    activateWindow();
    Carton->setFocus();
}

void BookView::rafraichir() {
    if (isHidden()) return; // drawn again when it is opened
    const score::BookGeometry& g = model_.geometrie();
    Liste_hors_gamme->clear();
    if (!g.ok()) {
        Resume_carton->setText(QString::fromStdString(g.refus));
        return;
    }
    QStringList lines;
    for (const score::NoteHorsGamme& n : g.hors_gamme) {
        const QString name = QString::fromStdString(
            model_.nomNote()[static_cast<std::size_t>(std::clamp(n.note, 0, 127))]);
        // The number alone while nom_note is still empty (no parameter file loaded yet).
        lines << QString("%1 à %2 (pas %3)")
                     .arg((name.isEmpty() ? QString() : name + " ") + QString::number(n.note))
                     .arg(temps(n.temps_ms))
                     .arg(n.step);
    }
    Liste_hors_gamme->addItems(lines);
    QString resume =
        QString("%1\nLongueur carton : %2 — largeur %3 mm\n%4 trous (%5 ouvertures, %6 ponts)")
            .arg(model_.titre().isEmpty() ? QString("Aucun fichier Midi") : model_.titre())
            .arg(metres(g.length_mm))
            .arg(g.width_mm, 0, 'f', 1)
            .arg(g.punches.size())
            .arg(g.openings.size())
            .arg(g.bridges.size());
    if (const auto b = model_.bornes())
        resume += QString("\nBornes : pas %1 à %2").arg(b->first).arg(b->second);
    else if (!model_.planVide() && !model_.refusBornes().isEmpty())
        resume += "\n" + model_.refusBornes(); // bounds mean nothing before a conversion
    if (!g.hors_gamme.empty()) resume += QString("\n%1 notes hors gamme").arg(g.hors_gamme.size());
    Resume_carton->setText(resume);
}

void BookView::montrerTrou(std::size_t i) {
    const score::BookGeometry& g = model_.geometrie();
    if (i >= g.punches.size()) return;
    const score::Punch& k = g.punches[i];
    const score::Opening& o = g.openings[k.opening];
    const score::BookTrack& t = g.tracks[static_cast<std::size_t>(k.track - 1)];
    const long first = g.punches[g.punches_by_track[o.first]].step;
    const long last = g.punches[g.punches_by_track[o.first + o.count - 1]].step;
    QString text = QString("Note %1 — piste %2\nPas %3 — temps %4")
                       .arg(track_label(t, model_.nomNote()))
                       .arg(k.track)
                       .arg(k.step)
                       .arg(temps(score::temps_du_pas_ms(g, static_cast<double>(k.step))));
    if (o.slot())
        text += QString("\nFente du pas %1 au pas %2 (%3 coups)").arg(first).arg(last).arg(o.count);
    if (k.at_stop) text += "\nArrêt intermédiaire";
    if (i < model_.perfores().size() && model_.perfores()[i]) text += "\nDéjà perforé";
    Info_trou->setText(text);
}

score::PageFormat BookView::formatPages() const {
    if (Page_A3->isChecked()) return score::PageFormat::A3;
    if (Page_long->isChecked()) return score::PageFormat::Long;
    return score::PageFormat::A4;
}

void BookView::demanderExport(bool pdf) {
    const QString name =
        (model_.titre().isEmpty() ? QString("carton") : model_.titre()) + (pdf ? ".pdf" : ".svg");
    const auto path = dialogs_.saveFile(name, pdf ? "PDF (*.pdf)|*.pdf|Tous (*.*)|*.*|"
                                                  : "SVG (*.svg)|*.svg|Tous (*.*)|*.*|");
    if (path) exporter(pdf, *path);
}

bool BookView::exporter(bool pdf, const QString& path) {
    ExportRequest request;
    request.path = path;
    request.kind = pdf ? ExportKind::Pdf : ExportKind::Svg;
    request.format = formatPages();
    request.title = model_.titre();
    BookRunState bounds;
    if (const auto b = model_.bornes()) {
        bounds.start_step = b->first;
        bounds.end_step = b->second;
    }
    const ExportResult r = exporter_carton(model_.geometrie(), request, model_.nomNote(), bounds);
    statusBar()->showMessage(r.message, 10000);
    if (!r.ok) dialogs_.message(r.message);
    return r.ok;
}

} // namespace grivo
