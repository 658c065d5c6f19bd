#include "config/track_calculator.h"

#include "app/dialogs.h"
#include "app/form1.h"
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

TrackCalculator::TrackCalculator(Form1& f) : QObject(&f), f_(f) {
    connect(f.Valcalc, &QRadioButton::toggled, this, [this] { Valcalc_Click(); });
    connect(f.Calculer_pas_X, &QPushButton::clicked, this, [this] { Calculer_pas_X_Click(); });
    connect(f.Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
    connect(f.Text4, &QLineEdit::textChanged, this, [this] { Text4_Change(); });
}

void TrackCalculator::verrouillage(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{f_.Calculer_pas_X, f_.Text12, f_.Text13,
                                                      f_.NBTouches, f_.Check6})
        w->setEnabled(!locked);
}

void TrackCalculator::Valcalc_Click() {
    if (f_.Valcalc->isChecked()) verrouillage(false);
}

void TrackCalculator::Calculer_pas_X_Click() {
    const config::TrackGeometryInput in{text_of(f_.NBTouches), text_of(f_.Text12),
                                        text_of(f_.Text13), text_of(f_.Text11),
                                        f_.Check6->isChecked()};
    const config::TrackGeometryResult result = config::calculer_positions(in);
    if (!result.ok) f_.dialogs->message(&f_, QString::fromStdString(result.message));
    for (const config::TrackPosition& p : result.positions)
        f_.Position[static_cast<std::size_t>(p.track)]->setText(QString::fromStdString(p.text));

    f_.Valcalc->setChecked(false);
    verrouillage(true);
}

void TrackCalculator::Text2_Change() {
    f_.Label1[0]->setText(QString::fromStdString(config::affichage_mm_x(text_of(f_.Text2))));
}

void TrackCalculator::Text4_Change() {
    f_.Label1[1]->setText(
        QString::fromStdString(config::affichage_mm_y(text_of(f_.Text4), f_.v.pas_perfo_mm)));
}

} // namespace grivo
