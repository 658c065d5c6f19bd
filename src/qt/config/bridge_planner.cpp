/*
 * Runs the bridge planner on widgets owned by the panels. A calculation fills two lists in step, a
 * visible one to choose from and a hidden one that carries the counts; applying takes the selected
 * row's number, reads the same row of the hidden list and writes its two counts into NbpasY and
 * PontY. The lists are the only store of the solutions, so whatever fills or sorts one must do the
 * same to the other.
 */
#include "config/bridge_planner.h"

#include "app/dialogs.h"
#include "config/axis_settings_panels.h"
#include "config/bridges.h"

#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

namespace grivo {

namespace {
std::string text_of(const QLineEdit* e) {
    return e->text().toStdString();
}

// A row text with the decimal separator of the display locale. The rows are computed with "."
// and the separator put in afterwards, since a locale's separator need not be one byte.
QString row_text(const std::string& row) {
    // In a locale with a decimal comma "1.5" becomes "1,5"; each "." in the row is replaced, so a
    // row may hold it only as a decimal separator.
    QString text = QString::fromStdString(row);
    const QString separator = QLocale().decimalPoint();
    if (separator != ".") text.replace('.', separator);
    return text;
}
} // namespace

BridgePlanner::BridgePlanner(BridgeSettingPanel& Frame8, BridgePlannerPanel& Calc_ponts,
                             YSettingsPanel& Frame4, PlannerPlace& place, Dialogs& dialogs,
                             QObject* parent)
    : QObject(parent), frame8_(Frame8), planner_(Calc_ponts), frame4_(Frame4), place_(place),
      dialogs_(dialogs) {
    // The panels, the place and the dialogs are held by reference and must outlive this object.
    // With `this` as context, the connections end when it is destroyed.
    connect(frame8_.Def_ponts, &QPushButton::clicked, this, [this] { Def_ponts_Click(); });
    connect(planner_.Calculer_ponts_Y, &QPushButton::clicked, this,
            [this] { Calculer_ponts_Y_Click(); });
    connect(planner_.Appliquer_ponts, &QPushButton::clicked, this,
            [this] { Appliquer_ponts_Click(); });
}

void BridgePlanner::Def_ponts_Click() {
    if (frame8_.Def_ponts->text() == "Définir") {
        place_.ouverture_calcul_ponts();
        frame8_.Def_ponts->setText("OK");
        return;
    }
    // Closing applies nothing, so the selection is applied afterwards and has to survive the
    // closing. With no row selected, "OK" merely closes and both settings stay as they were.
    place_.fermeture_calcul_ponts();
    Appliquer_ponts_Click();
}

void BridgePlanner::Calculer_ponts_Y_Click() {
    // Emptied before the calculation, so that after a refusal no earlier solution is left to
    // select and apply.
    planner_.Liste_pont->clear();
    planner_.Liste_pont_int->clear();
    const config::BridgeResult result =
        config::calculer_ponts(text_of(frame4_.PasmotY), text_of(frame4_.Poincon),
                               text_of(planner_.Text14), text_of(planner_.Text15), '.');
    if (!result.ok) {
        dialogs_.message(QString::fromStdString(result.message));
        return;
    }
    // An accepted calculation without solutions leaves both lists empty and shows no message.
    for (const config::BridgeSolution& s : result.solutions) {
        planner_.Liste_pont->addItem(row_text(s.row));
        planner_.Liste_pont_int->addItem(row_text(s.rowInt));
    }
}

void BridgePlanner::Appliquer_ponts_Click() {
    const QList<QListWidgetItem*> selected = planner_.Liste_pont->selectedItems();
    if (selected.isEmpty()) return;
    const QListWidgetItem* hidden =
        planner_.Liste_pont_int->item(planner_.Liste_pont->row(selected.first()));
    // item() gives null for a row the hidden list does not have.
    if (!hidden) return;
    const auto counts = config::counts_of_row(hidden->text().toStdString());
    if (!counts) return;
    // Written only once both counts are known, so the two settings change as a pair: counts 4 and
    // 2 put "4" into NbpasY and "2" into PontY.
    frame4_.NbpasY->setText(QString::number(counts->first));
    frame8_.PontY->setText(QString::number(counts->second));
}

} // namespace grivo
