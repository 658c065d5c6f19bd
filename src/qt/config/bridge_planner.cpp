#include "config/bridge_planner.h"

#include "app/dialogs.h"
#include "app/form1.h"
#include "config/bridges.h"

#include <QGroupBox>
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
    QString text = QString::fromStdString(row);
    const QString separator = QLocale().decimalPoint();
    if (separator != ".") text.replace('.', separator);
    return text;
}
} // namespace

BridgePlanner::BridgePlanner(Form1& f) : QObject(&f), f_(f) {
    connect(f.Def_ponts, &QPushButton::clicked, this, [this] { Def_ponts_Click(); });
    connect(f.Calculer_ponts_Y, &QPushButton::clicked, this, [this] { Calculer_ponts_Y_Click(); });
    connect(f.Appliquer_ponts, &QPushButton::clicked, this, [this] { Appliquer_ponts_Click(); });
}

void BridgePlanner::Def_ponts_Click() {
    if (f_.Def_ponts->text() == "Définir") {
        f_.Calc_ponts->setVisible(true);
        f_.Calibration_axes->setVisible(false);
        f_.Detecteur->setVisible(false);
        f_.Def_ponts->setText("OK");
        return;
    }
    f_.fermeture_calcul_ponts();
    Appliquer_ponts_Click();
}

void BridgePlanner::Calculer_ponts_Y_Click() {
    f_.Liste_pont->clear();
    f_.Liste_pont_int->clear();
    const config::BridgeResult result = config::calculer_ponts(
        text_of(f_.PasmotY), text_of(f_.Poincon), text_of(f_.Text14), text_of(f_.Text15), '.');
    if (!result.ok) {
        f_.dialogs->message(&f_, QString::fromStdString(result.message));
        return;
    }
    for (const config::BridgeSolution& s : result.solutions) {
        f_.Liste_pont->addItem(row_text(s.row));
        f_.Liste_pont_int->addItem(row_text(s.rowInt));
    }
}

void BridgePlanner::Appliquer_ponts_Click() {
    const QList<QListWidgetItem*> selected = f_.Liste_pont->selectedItems();
    if (selected.isEmpty()) return;
    const QListWidgetItem* hidden = f_.Liste_pont_int->item(f_.Liste_pont->row(selected.first()));
    if (!hidden) return;
    const auto counts = config::counts_of_row(hidden->text().toStdString());
    if (!counts) return;
    f_.NbpasY->setText(QString::number(counts->first));
    f_.PontY->setText(QString::number(counts->second));
}

} // namespace grivo
