#pragma once
// Fields of the parameter set built from its table (name, caption, tooltip, design default),
// and the small layout helpers the frames share.

#include <QString>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QWidget;

namespace grivo {

// A line edit holding the design default of setting `name`, named after it, with its tooltip.
QLineEdit* make_setting_edit(const char* name, QWidget* parent);
// A check box for option `name`, captioned with the setting's caption, checked when the
// default is "1".
QCheckBox* make_setting_check(const char* name, QWidget* parent);

// The caption of the setting a field holds, "" when the table gives none.
QString setting_label(const QWidget* field);

// A label beside a field (caption of the setting unless `text` is given).
QLabel* make_label(const QString& text, QWidget* parent, const char* objectName = nullptr);

// One row "caption, field, unit" of a grid from column `col`; the unit is optional.
void add_setting_row(QGridLayout* grid, int row, int col, QWidget* field, const QString& unit = {});

// A frame with its caption and a compact grid inside.
QGroupBox* make_frame(const char* objectName, const QString& caption, QWidget* parent);
QGridLayout* frame_grid(QGroupBox* frame);

// A command button with its objectName, caption and tooltip (none when `tip` is empty).
QPushButton* make_button(const char* objectName, const QString& caption, QWidget* parent,
                         const QString& tip = {});

// A lamp or indicator and its caption side by side in a grid cell.
void add_with_caption(QGridLayout* g, int row, int col, QWidget* mark, QLabel* caption,
                      int columns = 1);

// A line edit with a fixed width for short numbers.
void set_short_width(QLineEdit* e, int characters);

} // namespace grivo
