/*
 * Builds two dialogs that edit the conversion choices held by TuneChoices, one changing the
 * transposition and the other the list of parts. In both, the constructor only lays out widgets,
 * remplir() reads the choices and writes rows that carry their value as item data, and appliquer()
 * copies the current choices, changes its own field and hands the copy back. TuneChoices answers
 * with a text, empty on success and otherwise the reason to show. Its applique signal refills a
 * dialog that is visible; a hidden one is skipped, so remplir() has to be called when a window is
 * opened.
 */
#include "score/choice_dialogs.h"

#include "app/text_bytes.h"

#include "score/tune_choices.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace grivo {

namespace {

constexpr int kPartRole = Qt::UserRole; // a line's part: QPoint(track, channel)

// Only a positive value needs its sign added: 3 gives "+3", 0 gives "0" and -2 gives "-2".
QString signed_text(int t) {
    return t > 0 ? QString("+%1").arg(t) : QString::number(t);
}

// The clamp protects the table lookup only, so nom_note must have entries 0 to 127 while the
// number printed is the one received. A note 60 named "C4" reads "C4 60"; with an empty name it
// reads "60".
QString note_text(const config::NoteNames& nom_note, int note) {
    const std::string& name = nom_note[static_cast<std::size_t>(std::clamp(note, 0, 127))];
    return name.empty() ? QString::number(note)
                        : QString("%1 %2").arg(QString::fromStdString(name)).arg(note);
}

// The dialog's buttons: `apply` and "Fermer".
QPushButton* buttons(QDialog* d, QVBoxLayout* v, const char* name, QPushButton* extra = nullptr) {
    // The stretch comes after `extra`, which pushes that button to the left edge and keeps the
    // other two at the right.
    auto* row = new QHBoxLayout;
    if (extra) row->addWidget(extra);
    row->addStretch(1);
    auto* apply = new QPushButton("Appliquer", d);
    apply->setObjectName(name);
    // The default button is the one Enter triggers in a dialog.
    apply->setDefault(true);
    auto* close = new QPushButton("Fermer", d);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::close);
    row->addWidget(apply);
    row->addWidget(close);
    v->addLayout(row);
    return apply;
}

} // namespace

TranspositionDialog::TranspositionDialog(TuneChoices& choices, QWidget* parent)
    : QDialog(parent), choices_(choices) {
    setObjectName("Transposer");
    setWindowTitle("Transposer");
    auto* v = new QVBoxLayout(this);
    auto* about = new QLabel("Pour chaque transposition (en demi-tons), les notes que la gamme de "
                             "l'orgue n'a pas et les notes fusionnées des pistes choisies ; la "
                             "meilleure en tête.",
                             this);
    about->setWordWrap(true);
    v->addWidget(about);
    Table_transpositions = new QTableWidget(0, 3, this);
    Table_transpositions->setObjectName("Table_transpositions");
    Table_transpositions->setHorizontalHeaderLabels({"Transposition", "Hors gamme", "Fusionnées"});
    Table_transpositions->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most can be selected, so appliquer() may take the first selected item without
    // choosing between rows.
    Table_transpositions->setSelectionMode(QAbstractItemView::SingleSelection);
    Table_transpositions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_transpositions->verticalHeader()->hide();
    Table_transpositions->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Table_transpositions->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    v->addWidget(Table_transpositions, 1);
    Etat_transposition = new QLabel(this);
    Etat_transposition->setObjectName("Etat_transposition");
    Etat_transposition->setWordWrap(true);
    v->addWidget(Etat_transposition);
    Appliquer_transposition = buttons(this, v, "Appliquer_transposition");
    connect(Appliquer_transposition, &QPushButton::clicked, this, [this] { appliquer(); });
    // The first click of a double-click has already selected the row, which is where appliquer()
    // reads its value.
    connect(Table_transpositions, &QTableWidget::cellDoubleClicked, this, [this] { appliquer(); });
    connect(&choices, &TuneChoices::applique, this, [this] {
        if (isVisible()) remplir();
    });
    resize(420, 560);
}

// Rows keep the order in which table() returns them. setItem() deletes the item it replaces, so
// refilling the table over old rows leaks nothing.
void TranspositionDialog::remplir() {
    QString refus;
    // table() also fills `refus`, which must therefore be read only after this call.
    const auto rows = choices_.table(refus);
    const int current = choices_.actuels().transposition;
    Table_transpositions->setRowCount(static_cast<int>(rows.size()));
    // Stays at -1 when the current transposition has no row, and then no row is selected here.
    int selected = -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const score::TranspositionFit& f = rows[static_cast<std::size_t>(i)];
        const QString cells[] = {signed_text(f.transposition), QString::number(f.hors_gamme),
                                 QString::number(f.fusionnees)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Each of the three cells carries the number, so whichever selected item comes first
            // gives it and the signed text is never parsed.
            item->setData(Qt::UserRole, f.transposition);
            item->setTextAlignment(Qt::AlignCenter);
            if (f.transposition == current) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            Table_transpositions->setItem(i, c, item);
        }
        if (f.transposition == current) selected = i;
    }
    if (selected >= 0) Table_transpositions->selectRow(selected);
    const QString fige = choices_.figeChoix();
    // One line serves three messages: a refusal comes first, then the reason the choice is frozen,
    // and the current transposition only when both are empty. The button below follows the same
    // two tests.
    Etat_transposition->setText(
        !refus.isEmpty() ? refus
        : !fige.isEmpty()
            ? fige
            : QString("Transposition du carton : %1 demi-tons").arg(signed_text(current)));
    Appliquer_transposition->setEnabled(refus.isEmpty() && fige.isEmpty());
}

// Without a selection it returns false and leaves the status line as it was.
bool TranspositionDialog::appliquer() {
    const QList<QTableWidgetItem*> chosen = Table_transpositions->selectedItems();
    if (chosen.isEmpty()) return false;
    // Starting from the current choices keeps the selected parts as they are; only the
    // transposition differs.
    score::ConversionChoices c = choices_.actuels();
    c.transposition = chosen.first()->data(Qt::UserRole).toInt();
    const QString why = choices_.appliquer(c);
    if (!why.isEmpty()) Etat_transposition->setText(why);
    return why.isEmpty();
}

// Both choices and nom_note are kept as references, so they must outlive the dialog.
PartsDialog::PartsDialog(TuneChoices& choices, const config::NoteNames& nom_note, QWidget* parent)
    : QDialog(parent), choices_(choices), nom_note_(nom_note) {
    setObjectName("Pistes_canaux");
    setWindowTitle("Pistes et canaux");
    auto* v = new QVBoxLayout(this);
    auto* about = new QLabel("Les pistes et canaux du fichier Midi qui ont des notes ; le carton "
                             "prend celles qui sont cochées.",
                             this);
    about->setWordWrap(true);
    v->addWidget(about);
    Liste_pistes = new QTreeWidget(this);
    Liste_pistes->setObjectName("Liste_pistes");
    Liste_pistes->setRootIsDecorated(false);
    Liste_pistes->setHeaderLabels(
        {"Piste", "Canal", "Nom", "Instrument", "Programme", "Notes", "Étendue"});
    v->addWidget(Liste_pistes, 1);
    Etat_pistes = new QLabel(this);
    Etat_pistes->setObjectName("Etat_pistes");
    Etat_pistes->setWordWrap(true);
    v->addWidget(Etat_pistes);
    Toutes_pistes = new QPushButton("Tout cocher", this);
    Toutes_pistes->setObjectName("Toutes_pistes");
    Appliquer_pistes = buttons(this, v, "Appliquer_pistes", Toutes_pistes);
    // Only the boxes change here; the conversion sees nothing until appliquer() runs.
    connect(Toutes_pistes, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < Liste_pistes->topLevelItemCount(); ++i)
            Liste_pistes->topLevelItem(i)->setCheckState(0, Qt::Checked);
    });
    connect(Appliquer_pistes, &QPushButton::clicked, this, [this] { appliquer(); });
    connect(&choices, &TuneChoices::applique, this, [this] {
        if (isVisible()) remplir();
    });
    resize(720, 360);
}

// clear() deletes the rows, so ticks not yet applied are lost and the boxes return to the choices
// in force.
void PartsDialog::remplir() {
    Liste_pistes->clear();
    const score::ConversionChoices& c = choices_.actuels();
    for (const score::PartSummary& p : choices_.parties()) {
        const QString channel = p.percussion ? QString("%1 (percussion)").arg(p.part.channel)
                                             : QString::number(p.part.channel);
        // Programs are counted from 0 in the data and from 1 on screen: 0 shows as 1 and 127 as
        // 128. A negative value means there is none and shows a dash.
        const QString program = p.program < 0 ? QString("—") : QString::number(p.program + 1);
        // Giving the tree as parent appends the row. The range uses arg() with both texts at once,
        // so a percent sign in the first note name is not taken for a placeholder.
        auto* item = new QTreeWidgetItem(Liste_pistes,
                                         {QString::number(p.part.track), channel,
                                          QString::fromStdString(texte_affichable(p.name)),
                                          QString::fromStdString(texte_affichable(p.instrument)),
                                          program, QString::number(p.notes),
                                          QString("%1 – %2").arg(note_text(nom_note_, p.lowest),
                                                                 note_text(nom_note_, p.highest))});
        // x holds the track and y the channel; appliquer() reads them back in that order, whatever
        // the columns show.
        item->setData(0, kPartRole, QPoint(p.part.track, p.part.channel));
        item->setCheckState(0,
                            score::partie_choisie(p.part, c.chosen) ? Qt::Checked : Qt::Unchecked);
    }
    for (int col = 0; col < Liste_pistes->columnCount(); ++col)
        Liste_pistes->resizeColumnToContents(col);
    const QString fige = choices_.figeChoix();
    Etat_pistes->setText(fige);
    Appliquer_pistes->setEnabled(fige.isEmpty());
    Toutes_pistes->setEnabled(fige.isEmpty());
}

// Rebuilds the list of parts from the boxes and clears the status line on success, since the
// reason is then empty.
bool PartsDialog::appliquer() {
    std::vector<score::TrackChannel> ticked;
    for (int i = 0; i < Liste_pistes->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Liste_pistes->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        const QPoint part = item->data(0, kPartRole).toPoint();
        ticked.push_back({part.x(), part.y()});
    }
    score::ConversionChoices c = choices_.actuels();
    c.chosen = ticked;
    // When every part is ticked, the explicit list is dropped: 5 ticked out of 5 leaves `chosen`
    // unset, 4 out of 5 sends a list of four. The comparison relies on the tree having one row per
    // entry of parties(), as remplir() makes it.
    if (ticked.size() == choices_.parties().size()) c.chosen.reset();
    const QString why = choices_.appliquer(c);
    Etat_pistes->setText(why);
    return why.isEmpty();
}

} // namespace grivo
