/*
 * Drives the track calculator: a click on Calculer_pas_X passes the typed texts to
 * config::calculer_positions and writes the results into the scale panel. The inputs are then
 * locked until Valcalc is selected again. Apart from that cycle, each change of Text2 or Text4
 * recomputes its own millimetre label.
 */
#include "config/track_calculator.h"

#include "app/dialogs.h"
#include "app/shared_values.h"
#include "config/axis_settings_panels.h"
#include "config/note_tools_panels.h"
#include "config/scale_panel.h"
#include "config/track_geometry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace grivo {

namespace {
std::string text_of(const QLineEdit* e) {
    return e->text().toStdString();
}
} // namespace

TrackCalculator::TrackCalculator(TrackCalculatorPanel& Calcul_X, ScalePanel& Frame2,
                                 XSettingsPanel& Frame7, SerialAxesPanel& Frame1,
                                 const SharedValues& v, Dialogs& dialogs, QObject* parent)
    : QObject(parent), calc_(Calcul_X), scale_(Frame2), x_(Frame7), hidden_(Frame1), v_(v),
      dialogs_(dialogs) {
    connect(calc_.Valcalc, &QRadioButton::toggled, this, [this] { Valcalc_Click(); });
    connect(calc_.Calculer_pas_X, &QPushButton::clicked, this, [this] { Calculer_pas_X_Click(); });
    connect(hidden_.Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
    connect(hidden_.Text4, &QLineEdit::textChanged, this, [this] { Text4_Change(); });
}

void TrackCalculator::verrouillage(bool locked) {
    // The calculate button is locked with its inputs, so a second calculation needs a new
    // selection of Valcalc.
    for (QWidget* w : std::initializer_list<QWidget*>{calc_.Calculer_pas_X, calc_.Text12,
                                                      calc_.Text13, calc_.NBTouches, calc_.Check6})
        w->setEnabled(!locked);
}

void TrackCalculator::Valcalc_Click() {
    // The toggled signal also comes when the button is unchecked, as at the end of a calculation;
    // only a selection may unlock.
    if (calc_.Valcalc->isChecked()) verrouillage(false);
}

void TrackCalculator::Calculer_pas_X_Click() {
    const config::TrackGeometryInput in{text_of(calc_.NBTouches), text_of(calc_.Text12),
                                        text_of(calc_.Text13), text_of(x_.Text11),
                                        calc_.Check6->isChecked()};
    const config::TrackGeometryResult result = config::calculer_positions(in);
    // A refusal does not return early: whatever positions the result holds are still written, and
    // the calculator is locked as after a success.
    if (!result.ok) dialogs_.message(QString::fromStdString(result.message));
    // The track number is used directly as the index, so it must lie between 1 and 63; entry 0
    // holds no widget.
    for (const config::TrackPosition& p : result.positions)
        scale_.Position[static_cast<std::size_t>(p.track)]->setText(QString::fromStdString(p.text));

    // Unchecked so that the next click changes its state again; a button left checked would send
    // no toggled signal and the inputs would stay locked.
    calc_.Valcalc->setChecked(false);
    verrouillage(true);
}

void TrackCalculator::Text2_Change() {
    hidden_.Label1[0]->setText(
        QString::fromStdString(config::affichage_mm_x(text_of(hidden_.Text2))));
}

void TrackCalculator::Text4_Change() {
    // The punch step is read at each change of Text4, so a new pas_perfo_mm shows only at the next
    // edit of that field.
    hidden_.Label1[1]->setText(
        QString::fromStdString(config::affichage_mm_y(text_of(hidden_.Text4), v_.pas_perfo_mm)));
}

} // namespace grivo
