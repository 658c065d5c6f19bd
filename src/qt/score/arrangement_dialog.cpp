/*
 * Previews an arrangement of a tune and applies it on request, working on a TuneChoices held by
 * reference. remplir copies the current choices into the widgets; a change to one of them runs
 * compter, which reads the widgets back through choix, asks TuneChoices for the counts and writes
 * them in the table. The window hands its choices over only in appliquer and automatique, where an
 * empty string in return means success. The constructor leaves the boxes unset, so remplir has to
 * run before the window shows the plan.
 */
#include "score/arrangement_dialog.h"

#include "app/text_bytes.h"
#include "score/score_import.h"
#include "score/tune_choices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

namespace grivo {

namespace {

// The rows of the table, one a step of the arrangement in its order.
enum Row { kAucun, kPercussion, kParties, kOctaves, kUnissons, kRepetees, kPonts };
// Position matters here: cells_of fills its array in this order, so a heading added or moved needs
// the same change there. The table's 6 columns are these five after the one for the choice.
const char* const kColumns[] = {"Hors gamme", "Fusionnées", "Inséparables", "Ponts fins",
                                "Percussions sur la mélodie"};

QString mm(double v) {
    return QLocale().toString(v, 'f', 2);
}

// The counts in the order of the columns.
std::array<std::size_t, 5> cells_of(const score::Decompte& d) {
    return {d.hors_gamme, d.fusions, d.inseparables, d.ponts, d.percussions};
}

QString signed_text(int t) {
    return t > 0 ? QString("+%1").arg(t) : QString::number(t);
}

} // namespace

// The reference to choices is used by the later calls, so the object must outlive the window.
ArrangementDialog::ArrangementDialog(TuneChoices& choices, QWidget* parent)
    : QDialog(parent), choices_(choices) {
    setObjectName("Arranger");
    setWindowTitle("Arranger");
    auto* v = new QVBoxLayout(this);
    auto* about = new QLabel("Chaque choix arrange les notes du morceau pour l'orgue, dans l'ordre "
                             "du tableau ; en face, les vérifications du carton une fois ce choix "
                             "fait (la ligne du dessus : avant lui).",
                             this);
    about->setWordWrap(true);
    v->addWidget(about);

    // kPonts is the last value of Row, so one more gives the seven rows; a step added after it
    // would have to take its place here.
    Table_arrangement = new QTableWidget(kPonts + 1, 6, this);
    Table_arrangement->setObjectName("Table_arrangement");
    QStringList heads{"Choix"};
    for (const char* c : kColumns)
        heads << c;
    Table_arrangement->setHorizontalHeaderLabels(heads);
    Table_arrangement->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_arrangement->setSelectionMode(QAbstractItemView::NoSelection);
    Table_arrangement->verticalHeader()->hide();
    Table_arrangement->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Table_arrangement->horizontalHeader()->setStretchLastSection(true);
    // Puts a checkbox in the first column and has its toggling recount the table. The connected
    // lambda captures this alone, because the constructor's locals are gone by the time it runs.
    const auto box = [&](int row, const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, Table_arrangement);
        b->setObjectName(name);
        Table_arrangement->setCellWidget(row, 0, b);
        connect(b, &QCheckBox::toggled, this, [this] { compter(); });
        return b;
    };
    Table_arrangement->setItem(kAucun, 0, new QTableWidgetItem("Sans arrangement"));
    Sans_percussion = box(kPercussion, "Sans_percussion", "Sans percussion");
    Sans_percussion->setToolTip("Les notes du canal 10 quittent la mélodie : celles que "
                                "l'instrument place sur ses pistes de percussion y vont, les "
                                "autres sont retirées");
    Table_arrangement->setItem(kParties, 0, new QTableWidgetItem("Transposer les parties"));
    Replier_octaves = box(kOctaves, "Replier_octaves", "Replier les octaves");
    Replier_octaves->setToolTip("Une note sans piste va, d'octave en octave, sur la piste la plus "
                                "proche de même nom");
    Joindre_unissons = box(kUnissons, "Joindre_unissons", "Joindre les unissons");
    Joindre_unissons->setToolTip("Les notes d'une même hauteur qui commencent au même pas n'en "
                                 "font qu'une");
    Separer_repetees = box(kRepetees, "Separer_repetees", "Séparer les notes répétées");
    Separer_repetees->setToolTip("La note d'avant est raccourcie pour laisser entre deux notes "
                                 "répétées au moins la largeur de la touche");
    Elargir_ponts = box(kPonts, "Elargir_ponts", "Élargir les ponts");
    Elargir_ponts->setToolTip("Un pont trop fin entre deux notes est porté au pont minimum en "
                              "raccourcissant la note d'avant");
    Table_arrangement->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    Table_arrangement->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    Table_arrangement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // These two rows have a plain item in column 0; the others hold a cell widget there and no
    // item, so item(r, 0) would be null for them.
    for (int r : {kAucun, kParties})
        Table_arrangement->item(r, 0)->setFlags(Qt::ItemIsEnabled);
    v->addWidget(Table_arrangement);

    Transpositions_parties = new QTableWidget(0, 2, this);
    Transpositions_parties->setObjectName("Transpositions_parties");
    Transpositions_parties->setHorizontalHeaderLabels({"Partie", "Demi-tons"});
    Transpositions_parties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Transpositions_parties->setSelectionMode(QAbstractItemView::NoSelection);
    Transpositions_parties->verticalHeader()->hide();
    Transpositions_parties->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Transpositions_parties->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    v->addWidget(Transpositions_parties, 1);

    Valeurs_arrangement = new QLabel(this);
    Valeurs_arrangement->setObjectName("Valeurs_arrangement");
    Valeurs_arrangement->setWordWrap(true);
    v->addWidget(Valeurs_arrangement);
    Etat_arrangement = new QLabel(this);
    Etat_arrangement->setObjectName("Etat_arrangement");
    Etat_arrangement->setWordWrap(true);
    v->addWidget(Etat_arrangement);

    auto* row = new QHBoxLayout;
    Arrangement_automatique = new QPushButton("Arrangement automatique", this);
    Arrangement_automatique->setObjectName("Arrangement_automatique");
    row->addWidget(Arrangement_automatique);
    row->addStretch(1);
    Appliquer_arrangement = new QPushButton("Appliquer", this);
    Appliquer_arrangement->setObjectName("Appliquer_arrangement");
    Appliquer_arrangement->setDefault(true);
    auto* close = new QPushButton("Fermer", this);
    row->addWidget(Appliquer_arrangement);
    row->addWidget(close);
    v->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(Appliquer_arrangement, &QPushButton::clicked, this, [this] { appliquer(); });
    connect(Arrangement_automatique, &QPushButton::clicked, this, [this] { automatique(); });
    // A hidden window is not refreshed, so remplir has to be called when it is shown again.
    connect(&choices, &TuneChoices::applique, this, [this] {
        if (isVisible()) remplir();
    });
    connect(&choices, &TuneChoices::figeChange, this, [this] {
        if (isVisible()) montrerEtat({});
    });
    resize(820, 560);
}

void ArrangementDialog::remplir() {
    // Changing a box fires toggled and so compter; the flag makes those calls return at once, or
    // counts would be made from a half-filled window.
    remplissage_ = true;
    const score::ConversionChoices& c = choices_.actuels();
    const score::Arrangement& a = c.arrangement;
    Sans_percussion->setChecked(a.sans_percussion);
    Replier_octaves->setChecked(a.replier);
    Joindre_unissons->setChecked(a.unissons);
    Separer_repetees->setChecked(a.separer);
    Elargir_ponts->setChecked(a.elargir);

    // parts_ holds bare pointers to the spin boxes that setRowCount(0) removes, so both are
    // emptied before new rows are made.
    parts_.clear();
    const std::vector<score::PartSummary>& parts = choices_.parties();
    Transpositions_parties->setRowCount(0);
    for (const score::PartSummary& p : parts) {
        // A part left out of the conversion gets no row, so row numbers do not match indices in
        // parts(); parts_ keeps the link instead.
        if (!score::partie_choisie(p.part, c.chosen)) continue;
        const int r = Transpositions_parties->rowCount();
        Transpositions_parties->insertRow(r);
        QString name = QString("Piste %1, canal %2").arg(p.part.track).arg(p.part.channel);
        if (!p.name.empty()) name += " — " + QString::fromStdString(texte_affichable(p.name));
        Transpositions_parties->setItem(r, 0, new QTableWidgetItem(name));
        auto* spin = new QSpinBox(Transpositions_parties);
        spin->setObjectName(
            QString("Transposition_partie_%1_%2").arg(p.part.track).arg(p.part.channel));
        spin->setRange(-127, 127);
        int shift = 0;
        // The shift stays 0 when the plan has none for this part; with several entries for it, the
        // last one wins.
        for (const score::PartTransposition& t : a.transpositions)
            if (t.part == p.part) shift = t.demi_tons;
        spin->setValue(shift);
        connect(spin, &QSpinBox::valueChanged, this, [this] { compter(); });
        Transpositions_parties->setCellWidget(r, 1, spin);
        parts_.emplace_back(p.part, spin);
    }
    // Lowered before compter, which would otherwise return without counting; the whole fill costs
    // a single count.
    remplissage_ = false;
    compter();
}

score::ConversionChoices ArrangementDialog::choix() const {
    // Starting from a copy of the current choices lets what the window does not edit, such as the
    // parts chosen and the tune's own transposition, pass through unchanged.
    score::ConversionChoices c = choices_.actuels();
    score::Arrangement& a = c.arrangement;
    const score::Arrangement now = choices_.valeursInstrument();
    a.sans_percussion = Sans_percussion->isChecked();
    a.replier = Replier_octaves->isChecked();
    a.unissons = Joindre_unissons->isChecked();
    a.separer = Separer_repetees->isChecked();
    a.elargir = Elargir_ponts->isChecked();
    // A choice made now takes the instrument's values of now.
    a.percussion = now.percussion;
    a.pont_min_mm = now.pont_min_mm;
    a.largeur_touche_mm = now.largeur_touche_mm;
    // Rebuilt from the rows shown. A shift of 0 is not stored, which agrees with the 0 remplir
    // gives to a part without an entry.
    a.transpositions.clear();
    for (const auto& [part, spin] : parts_)
        if (spin->value() != 0) a.transpositions.push_back({part, spin->value()});
    return c;
}

// The pointer returned is good until the next remplir, which replaces the spin boxes.
QSpinBox* ArrangementDialog::transpositionPartie(const score::TrackChannel& part) const {
    for (const auto& [p, spin] : parts_)
        if (p == part) return spin;
    return nullptr;
}

// Counts for the choices on show, without applying them. Result r goes to table row r, so
// decomptes has to return its steps in the order of Row.
void ArrangementDialog::compter() {
    if (remplissage_) return;
    QString refus;
    const score::ConversionChoices c = choix();
    const auto counts = choices_.decomptes(c, refus);
    for (std::size_t r = 0; r < counts.size(); ++r) {
        const auto cells = cells_of(counts[r]);
        // A count the step changed stands out against the row above, the book before it.
        const auto before = cells_of(counts[r == 0 ? 0 : r - 1]);
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const QString text = refus.isEmpty() ? QString::number(cells[k]) : QString("—");
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsEnabled);
            // Row 0 is compared with itself and so is never bold. If a count goes from 4 in row 2
            // to 7 in row 3, the 7 is bold; a 7 again in row 4 is plain.
            if (refus.isEmpty() && cells[k] != before[k]) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // The table owns the new item and deletes the one it replaces, so repeated counts do
            // not pile up items.
            Table_arrangement->setItem(static_cast<int>(r), static_cast<int>(k) + 1, item);
        }
    }
    const score::Arrangement& a = c.arrangement;
    QString drums;
    for (const auto& [note, track] : a.percussion)
        drums += QString("%1%2 → piste %3").arg(drums.isEmpty() ? "" : ", ").arg(note).arg(track);
    Valeurs_arrangement->setText(
        QString("Transposition du morceau : %1 demi-tons — pont minimum : %2 mm — largeur de "
                "touche : %3 mm — percussion de l'instrument : %4")
            .arg(signed_text(c.transposition), mm(a.pont_min_mm), mm(a.largeur_touche_mm),
                 drums.isEmpty() ? QString("aucune") : drums));
    montrerEtat(refus);
}

// A refusal of the choices shown takes precedence over the freeze message, and both must be empty
// for the two buttons to be enabled. With neither, the text is cleared.
void ArrangementDialog::montrerEtat(const QString& why) {
    const QString fige = choices_.figeChoix();
    Etat_arrangement->setText(!why.isEmpty() ? why : fige);
    Appliquer_arrangement->setEnabled(why.isEmpty() && fige.isEmpty());
    Arrangement_automatique->setEnabled(why.isEmpty() && fige.isEmpty());
}

bool ArrangementDialog::appliquer() {
    const QString why = choices_.appliquer(choix());
    // Written to the label directly rather than through montrerEtat, so the buttons stay enabled
    // and the user can change a box and try again.
    if (!why.isEmpty()) Etat_arrangement->setText(why);
    return why.isEmpty();
}

bool ArrangementDialog::automatique() {
    // The boxes on show play no part here: the choices come whole from choices_.automatique().
    const QString why = choices_.appliquer(choices_.automatique(), "Arrangement automatique");
    if (!why.isEmpty()) Etat_arrangement->setText(why);
    return why.isEmpty();
}

} // namespace grivo
