/*
 * Lays out the grid of track rows once, in the constructor, and publishes the widgets of each
 * track in arrays indexed by track number, entry 0 staying null. The edits start with the default
 * texts of config and react to nothing here. Their object names let SettingsFields find them,
 * while TrackCalculator writes positions straight through the array.
 */
#include "config/scale_panel.h"

#include "app/setting_widgets.h"
#include "config/parameter_fields.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {
constexpr int kRows = 16;       // tracks per column
constexpr int kCellColumns = 3; // button, note, position

// Sixteen rows of tracks must fit the page: rows just taller than the text.
int row_height(const QWidget* w) {
    return w->fontMetrics().height() + 6;
}

QLineEdit* track_edit(const QString& name, const std::string& text, int digits, QWidget* parent) {
    auto* e = new QLineEdit(QString::fromStdString(text), parent);
    e->setObjectName(name);
    set_short_width(e, digits);
    e->setFixedHeight(row_height(e));
    return e;
}
} // namespace

ScalePanel::ScalePanel(QWidget* page)
    : QGroupBox("Numéros notes Midi et Nb pas X par rapport au bord du carton", page) {
    setObjectName("Frame2");
    QGridLayout* g = frame_grid(this);
    g->setHorizontalSpacing(2);
    QWidget* p = this;
    // Rounded up so that a partly filled last column counts: 63 tracks give (63 + 15) / 16 = 4.
    const int columns = (config::kTrackCount + kRows - 1) / kRows;
    for (int c = 0; c < columns; ++c) {
        g->addWidget(make_label("Note", p), 0, c * kCellColumns + 1, Qt::AlignCenter);
        g->addWidget(make_label("Pas X", p), 0, c * kCellColumns + 2, Qt::AlignCenter);
        if (c > 0) g->setColumnMinimumWidth(c * kCellColumns, 30);
    }
    for (int i = 1; i <= config::kTrackCount; ++i) {
        const int row = 1 + (i - 1) % kRows;
        // The division comes first and drops the remainder: track 16 stays at row 16, column 0,
        // and track 17 moves to row 1, column 16 / 16 * 3 = 3.
        const int col = (i - 1) / kRows * kCellColumns;
        const QString index = QString::number(i);
        perfo[i] = new QPushButton(index, p);
        perfo[i]->setObjectName("perfo(" + index + ")");
        perfo[i]->setFixedSize(perfo[i]->fontMetrics().horizontalAdvance("00") + 10,
                               row_height(perfo[i]));
        Note[i] = track_edit("Note(" + index + ")", config::default_note(i), 3, p);
        Position[i] = track_edit("Position(" + index + ")", config::default_position(i), 4, p);
        g->addWidget(perfo[i], row, col, Qt::AlignRight);
        g->addWidget(Note[i], row, col + 1);
        g->addWidget(Position[i], row, col + 2);
    }
    // The empty row below the tracks takes the spare height, so the rows stay packed at the top.
    g->setRowStretch(kRows + 1, 1);
}

} // namespace grivo
