// Page "Perforation": the frame "Fichier Midi" with its frame "Contrôle", the bounds, the run
// buttons, the progress bar and the service message line; the run's off-screen controls.

#include "app/form1.h"
#include "app/frame_builders.h"
#include "app/indicator.h"
#include "app/setting_widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace grivo {

namespace {
// The parent owns the field, so the pointer kept in the form must not be deleted separately.
QLineEdit* edit(const char* name, const QString& text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromUtf8(name));
    return e;
}

QLabel* value_label(const char* name, QWidget* parent) {
    auto* l = make_label(QString(), parent, name);
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A list kept only for its contents: it enters no layout, and the explicit hide keeps it from
// appearing when its parent is shown.
QListWidget* hidden_list(const char* name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->hide();
    return l;
}

// Fills a grid of three columns: the file list on the left, captions in the middle and values on
// the right. Frame3 must already exist, since it is the parent of the new frame.
void build_control_frame(Form1& f, QGridLayout* outer) {
    f.Frame6 = make_frame("Frame6", "Contrôle", f.Frame3);
    QGridLayout* g = frame_grid(f.Frame6);
    QWidget* p = f.Frame6;

    g->addWidget(make_label("Fichiers de paramètres", p), 0, 0);
    f.File1 = new QListWidget(p);
    f.File1->setObjectName("File1");
    f.File1->setToolTip("Fichiers des paramètres de la machine");
    // The caption takes row 0 and the list rows 1 to 7, so the list ends level with the connection
    // state, which lands on row 7 after the seven value rows.
    g->addWidget(f.File1, 1, 0, 7, 1);

    f.Long_perforee = value_label("Long_perforee", p);
    f.Long_perforee->setToolTip(
        "Longueur de carton perforée depuis que la commande Perforer a été lancée");
    // The number in the object name matches the array index; index 2 holds the time, 0 and 1 the X
    // and Y counters.
    f.compteurXY[2] = value_label("compteurXY(2)", p);
    f.affiche_note = value_label("affiche_note", p);
    f.affiche_note->setToolTip("Nom de la note qui va être perforée");
    f.compteurXY[0] = value_label("compteurXY(0)", p);
    f.compteurXY[1] = value_label("compteurXY(1)", p);
    f.Text9 = edit("Text9", "0", p);
    f.Text10 = edit("Text10", "0", p);

    // The order here is the order on screen: the first pair goes to row 0, the last to row 6.
    const std::pair<QString, QWidget*> rows[] = {
        {"Longueur", f.Long_perforee},   {"Temps", f.compteurXY[2]},
        {"Note", f.affiche_note},        {"Compteur X", f.compteurXY[0]},
        {"Compteur Y", f.compteurXY[1]}, {"Réalignements", f.Text9},
        {"Ecart max", f.Text10},
    };
    int r = 0;
    for (const auto& [caption, w] : rows) {
        g->addWidget(make_label(caption, p), r, 1);
        g->addWidget(w, r, 2);
        ++r;
    }
    f.Shape2 = new Indicator(p);
    f.Shape2->setObjectName("Shape2");
    f.Label16 = make_label("Etat connexion", p, "Label16");
    auto* state = new QHBoxLayout;
    state->addWidget(f.Shape2);
    state->addWidget(f.Label16);
    state->addStretch();
    // r is now the number of pairs, so a pair added above moves this line down by itself; the
    // list's row span would then have to grow too.
    g->addLayout(state, r, 1, 1, 2);
    // Spare width is shared about 3 to 2 between the list and the values; the caption column has
    // no stretch.
    g->setColumnStretch(0, 3);
    g->setColumnStretch(2, 2);
    outer->addWidget(f.Frame6, 1, 0, 1, 3);
}

// Lays out one line that reads De, minutes, seconds, à, minutes, seconds. The four fields start at
// 0.
void build_bounds(Form1& f, QGridLayout* outer) {
    QWidget* p = f.Frame3;
    f.Deb_perf_mn = edit("Deb_perf_mn", "0", p);
    f.Deb_perf_sec = edit("Deb_perf_sec", "0", p);
    f.Fin_perf_mn = edit("Fin_perf_mn", "0", p);
    f.Fin_perf_sec = edit("Fin_perf_sec", "0", p);
    auto* row = new QHBoxLayout;
    row->addWidget(make_label("De", p));
    for (QLineEdit* e : {f.Deb_perf_mn, f.Deb_perf_sec, f.Fin_perf_mn, f.Fin_perf_sec}) {
        set_short_width(e, 3);
        row->addWidget(e);
        // The unit follows from which field it is: both minute fields get mn, the other two s. The
        // separator comes after the second field only, between the two bounds.
        row->addWidget(make_label(e == f.Deb_perf_mn || e == f.Fin_perf_mn ? "mn" : "s", p));
        if (e == f.Deb_perf_sec) row->addWidget(make_label("   à", p));
    }
    row->addStretch();
    outer->addLayout(row, 2, 0, 1, 3);
}

void build_run_buttons(Form1& f, QGridLayout* outer) {
    QWidget* p = f.Frame3;
    f.Command11 = make_button("Command11", "Perforer", p, "Lancement de la perforation");
    f.Command12 = make_button("Command12", "Pause", p, "Suspend ou reprend la perforation");
    f.Avance = make_button("Avance", "Avance", p, "Avance du carton en continu");
    // The buttons start disabled, so no click can start a run before they are enabled.
    for (QPushButton* b : {f.Command11, f.Command12, f.Avance})
        b->setEnabled(false);
    outer->addWidget(f.Command11, 3, 0);
    outer->addWidget(f.Command12, 3, 1);
    outer->addWidget(f.Avance, 3, 2);

    f.gauge1 = new QProgressBar(p);
    f.gauge1->setObjectName("gauge1");
    // A starting scale only: the preparation of a run sets the maximum to the number of punch list
    // entries, and the walk then sets the value by list position.
    f.gauge1->setRange(0, 100);
    f.gauge1->setValue(0);
    f.gauge1->setTextVisible(false);
    f.Label9 = make_label(QString(), p, "Label9");
    // Reserves room while the label is empty, so that short texts do not change the length of the
    // bar.
    f.Label9->setMinimumWidth(50);
    f.Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout;
    row->addWidget(f.gauge1, 1);
    row->addWidget(f.Label9);
    outer->addLayout(row, 4, 0, 1, 3);
}

void build_message_line(Form1& f, QGridLayout* outer) {
    QWidget* p = f.Frame3;
    auto* caption = make_label("Messages utilisateur", p);
    caption->setAlignment(Qt::AlignCenter);
    outer->addWidget(caption, 5, 0, 1, 3);
    f.Label_defautP =
        edit("Label_defautP", "Sélectionner un fichier de paramètres (*.set) ou menu  Fenêtre ", p);
    f.Label_defautP->setReadOnly(true);
    f.Label_defautP->setAlignment(Qt::AlignCenter);
    f.Label_defautP->setToolTip("Messages de service ");
    // The palette is copied, changed and set back because the widget gives only a read-only
    // reference to it; just the text colour differs.
    QPalette pal = f.Label_defautP->palette();
    pal.setColor(QPalette::Text, QColor(128, 0, 0));
    f.Label_defautP->setPalette(pal);
    outer->addWidget(f.Label_defautP, 6, 0, 1, 3);
}

// These controls are in no layout and stay hidden, yet they carry data: a run reads Text7 for its
// bounds and may write Text7 and Text8.
void build_off_screen(Form1& f) {
    QWidget* p = f.Frame3;
    f.Text7 = edit("Text7", QString(), p);
    f.Text7->setToolTip("Début de perforation en ms");
    f.Text8 = edit("Text8", QString(), p);
    f.Text8->setToolTip("Fin de perforation en ms");
    f.Command7 = make_button("Command7", "calcul  PasY", p);
    // The list type is spelled out because the line edits and the button have different pointer
    // types, from which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{f.Text7, f.Text8, f.Command7})
        w->hide();
    f.List3 = hidden_list("List3", p);
    f.List3->setToolTip("NoteOn en PasY");
    f.List5 = hidden_list("List5", p);
    f.Liste_fichiers = hidden_list("Liste_fichiers", p);
}
} // namespace

// Frame3 comes first because each builder below uses it as parent. The rows of the outer grid are
// fixed in the builders: 0 the label, 1 the control frame, 2 the bounds, 3 the buttons, 4 the
// progress, 5 and 6 the messages. The frame is only given its parent here; placing it in the page
// is left to the caller.
void build_midi_frame(Form1& f, QWidget* page) {
    f.Frame3 = make_frame("Frame3", "Fichier Midi", page);
    auto* outer = frame_grid(f.Frame3);
    outer->setVerticalSpacing(4);
    f.Label4 = make_label(QString(), f.Frame3, "Label4");
    f.Label4->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    f.Label4->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the width hint ignored, a long text is cut off instead of widening the whole window.
    f.Label4->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outer->addWidget(f.Label4, 0, 0, 1, 3);
    build_control_frame(f, outer);
    build_bounds(f, outer);
    build_run_buttons(f, outer);
    build_message_line(f, outer);
    build_off_screen(f);
}

} // namespace grivo
