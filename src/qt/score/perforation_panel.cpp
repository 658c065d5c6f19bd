/*
 * Creates and places the controls of the "Perforation" page, and holds no run logic beyond
 * clearing three displays. The PerforationPanel constructor lays out a grid of three columns from
 * top to bottom: file name, ControlePanel, bounds, run buttons, gauge and message line, each build
 * function taking fixed rows. The last one makes controls that belong to no layout and stay
 * hidden, yet hold data that other code reads and writes. The public pointers are null until these
 * functions have run, and each control also carries an object name by which it can be found.
 */
#include "score/perforation_panel.h"

#include "app/double_click_label.h"
#include "app/file_list.h"
#include "app/indicator.h"
#include "app/setting_widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

namespace grivo {

namespace {
// The object name is set here so that no box is left without one; findChild() and style sheets can
// use it.
QLineEdit* edit(const char* name, const QString& text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromUtf8(name));
    return e;
}

// The sunken frame keeps the field visible while its text is still empty.
QLabel* value_label(const char* name, QWidget* parent) {
    auto* l = make_label(QString(), parent, name);
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The list is a child of the panel but is in no layout. Without hide() it would appear with the
// panel, drawn over the controls in its top left corner.
QListWidget* hidden_list(const char* name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->hide();
    return l;
}

} // namespace

// The X and Y counters, Text9 and Text10 keep their values.
void effacer_affichages_du_run(ControlePanel& Frame6) {
    for (QLabel* l : {Frame6.Long_perforee, Frame6.compteurXY[2], Frame6.affiche_note})
        l->clear();
}

ControlePanel::ControlePanel(QWidget* parent) : QGroupBox("Contrôle", parent) {
    setObjectName("Frame6");
    QGridLayout* g = frame_grid(this);
    QWidget* p = this;

    g->addWidget(make_label("Fichiers de paramètres", p), 0, 0);
    File1 = new FileList(p);
    File1->setObjectName("File1");
    File1->setToolTip("Fichiers des paramètres de la machine");
    // Spans rows 1 to 7, beside the seven value rows (0 to 6) and the connection state in row 7.
    g->addWidget(File1, 1, 0, 7, 1);

    Long_perforee = value_label("Long_perforee", p);
    Long_perforee->setToolTip(
        "Longueur de carton perforée depuis que la commande Perforer a été lancée");
    compteurXY[2] = value_label("compteurXY(2)", p);
    affiche_note = value_label("affiche_note", p);
    affiche_note->setToolTip("Nom de la note qui va être perforée");
    compteurXY[0] = value_label("compteurXY(0)", p);
    compteurXY[1] = value_label("compteurXY(1)", p);
    Text9 = edit("Text9", "0", p);
    Text10 = edit("Text10", "0", p);

    // The order of this table is the order on screen, whatever the order of creation above. One
    // more entry would move the connection state to row 8, and the span of File1 would have to
    // grow with it.
    const std::pair<QString, QWidget*> rows[] = {
        {"Longueur", Long_perforee},   {"Temps", compteurXY[2]},      {"Note", affiche_note},
        {"Compteur X", compteurXY[0]}, {"Compteur Y", compteurXY[1]}, {"Réalignements", Text9},
        {"Ecart max", Text10},
    };
    int r = 0;
    for (const auto& [caption, w] : rows) {
        g->addWidget(make_label(caption, p), r, 1);
        g->addWidget(w, r, 2);
        ++r;
    }
    Shape2 = new Indicator(p);
    Shape2->setObjectName("Shape2");
    Label16 = make_label("Etat connexion", p, "Label16");
    auto* state = new QHBoxLayout;
    state->addWidget(Shape2);
    state->addWidget(Label16);
    state->addStretch();
    // r is 7 here, the first row after the values.
    g->addLayout(state, r, 1, 1, 2);
    // Spare width is shared 3 to 2 between the file list and the values; the captions in column 1
    // take no share.
    g->setColumnStretch(0, 3);
    g->setColumnStretch(2, 2);
}

void PerforationPanel::buildBounds(QGridLayout* outer) {
    QWidget* p = this;
    Deb_perf_mn = edit("Deb_perf_mn", "0", p);
    Deb_perf_sec = edit("Deb_perf_sec", "0", p);
    Fin_perf_mn = edit("Fin_perf_mn", "0", p);
    Fin_perf_sec = edit("Fin_perf_sec", "0", p);
    auto* row = new QHBoxLayout;
    row->addWidget(make_label("De", p));
    // The loop lays the four boxes out as one sentence, "De 0 mn 0 s à 0 mn 0 s": the unit depends
    // on the box, and the "à" follows the seconds of the start.
    for (QLineEdit* e : {Deb_perf_mn, Deb_perf_sec, Fin_perf_mn, Fin_perf_sec}) {
        set_short_width(e, 3);
        row->addWidget(e);
        row->addWidget(make_label(e == Deb_perf_mn || e == Fin_perf_mn ? "mn" : "s", p));
        if (e == Deb_perf_sec) row->addWidget(make_label("   à", p));
    }
    row->addStretch();
    Verifications_carton = new QLabel(p);
    Verifications_carton->setObjectName("Verifications_carton");
    Verifications_carton->setWordWrap(true);
    Verifications_carton->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With word wrap on, this limit makes a long text grow downwards instead of squeezing the
    // bounds.
    Verifications_carton->setMaximumWidth(200);
    // The palette is copied, changed in one role and set back, so the other colours stay those of
    // the theme.
    QPalette warn = Verifications_carton->palette();
    warn.setColor(QPalette::WindowText, QColor(176, 72, 0));
    Verifications_carton->setPalette(warn);
    QFont small = Verifications_carton->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    Verifications_carton->setFont(small);
    row->addWidget(Verifications_carton);
    outer->addLayout(row, 2, 0, 1, 3);
}

void PerforationPanel::buildRunButtons(QGridLayout* outer) {
    QWidget* p = this;
    Command11 = make_button("Command11", "Perforer", p, "Lancement de la perforation");
    Command12 = make_button("Command12", "Pause", p, "Suspend ou reprend la perforation");
    Avance = make_button("Avance", "Avance", p, "Avance du carton en continu");
    // Nothing can be started from a page without a plan, so the three buttons begin disabled and
    // other code has to enable them.
    for (QPushButton* b : {Command11, Command12, Avance})
        b->setEnabled(false);
    outer->addWidget(Command11, 3, 0);
    outer->addWidget(Command12, 3, 1);
    outer->addWidget(Avance, 3, 2);

    gauge1 = new QProgressBar(p);
    gauge1->setObjectName("gauge1");
    // A starting range only: ScoreImport sets the maximum again while reading a file and when it
    // shows a plan.
    gauge1->setRange(0, 100);
    gauge1->setValue(0);
    gauge1->setTextVisible(false);
    Label9 = new DoubleClickLabel(p);
    Label9->setObjectName("Label9");
    Label9->setToolTip("Nombre d'entrées du plan de perforation (notes, fins de notes et arrêts) "
                       "- double-clic : aperçu du carton");
    // Keeps room for short counts, so that the gauge beside it does not change width with each
    // digit.
    Label9->setMinimumWidth(50);
    Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label9_legende = make_label("entrées", p, "Label9_legende");
    Label9_legende->setToolTip(Label9->toolTip());
    auto* row = new QHBoxLayout;
    row->addWidget(gauge1, 1);
    row->addWidget(Label9);
    row->addWidget(Label9_legende);
    outer->addLayout(row, 4, 0, 1, 3);
}

void PerforationPanel::buildMessageLine(QGridLayout* outer) {
    QWidget* p = this;
    auto* caption = make_label("Messages utilisateur", p);
    caption->setAlignment(Qt::AlignCenter);
    outer->addWidget(caption, 5, 0, 1, 3);
    Label_defautP = edit("Label_defautP", QString::fromUtf8(kInviteParametres), p);
    Label_defautP->setReadOnly(true);
    Label_defautP->setAlignment(Qt::AlignCenter);
    Label_defautP->setToolTip("Messages de service ");
    QPalette pal = Label_defautP->palette();
    // A line edit draws its content with the Text role, whereas the label in buildBounds() needed
    // WindowText.
    pal.setColor(QPalette::Text, QColor(128, 0, 0));
    Label_defautP->setPalette(pal);
    outer->addWidget(Label_defautP, 6, 0, 1, 3);
}

// These controls serve as storage: ScoreImport writes the bounds in Text7 and Text8, the punch
// list in List3, the stops in List5 and the chosen files in Liste_fichiers.
void PerforationPanel::buildOffScreen() {
    QWidget* p = this;
    Text7 = edit("Text7", QString(), p);
    Text7->setToolTip("Début de perforation en ms");
    Text8 = edit("Text8", QString(), p);
    Text8->setToolTip("Fin de perforation en ms");
    Command7 = make_button("Command7", "calcul  PasY", p);
    // The list type is spelled out because the pointers have different classes and a bare braced
    // list could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{Text7, Text8, Command7})
        w->hide();
    List3 = hidden_list("List3", p);
    List3->setToolTip("NoteOn en PasY");
    List5 = hidden_list("List5", p);
    Liste_fichiers = hidden_list("Liste_fichiers", p);
}
// Qt's default Tab order follows the creation of the widgets, so changing the order of the build
// calls also changes how the keyboard moves through the page.
PerforationPanel::PerforationPanel(QWidget* page) : QGroupBox("Fichier Midi", page) {
    setObjectName("Frame3");
    auto* outer = frame_grid(this);
    outer->setVerticalSpacing(4);
    Label4 = make_label(QString(), this, "Label4");
    Label4->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Label4->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignoring the text's width lets a long file name be cut off rather than widen the whole
    // window.
    Label4->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outer->addWidget(Label4, 0, 0, 1, 3);
    Frame6 = new ControlePanel(this);
    outer->addWidget(Frame6, 1, 0, 1, 3);
    buildBounds(outer);
    buildRunButtons(outer);
    buildMessageLine(outer);
    buildOffScreen();
}

} // namespace grivo
