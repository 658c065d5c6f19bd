/*
 * Builds the widgets through which parameters are edited, and the small layout pieces around them.
 * Edits and check boxes take their texts and default from the parameter table and are named after
 * their entry in it. That object name is the link back: the row helper finds a field's caption
 * through it, so a field must keep its name until its row is laid out.
 */
#include "app/setting_widgets.h"

#include "config/parameter_fields.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {
const config::FieldInfo& field_info(const char* name) {
    const config::FieldInfo* info = config::find_field(name);
    // The name must be in the table: the reference returned has no fallback for an unknown one.
    Q_ASSERT_X(info, "make_setting", name);
    return *info;
}
} // namespace

QLineEdit* make_setting_edit(const char* name, QWidget* parent) {
    const auto& info = field_info(name);
    auto* e = new QLineEdit(QString::fromUtf8(info.defaultText), parent);
    e->setObjectName(QString::fromUtf8(info.name));
    e->setToolTip(QString::fromUtf8(info.tip));
    return e;
}

QCheckBox* make_setting_check(const char* name, QWidget* parent) {
    const auto& info = field_info(name);
    auto* c = new QCheckBox(QString::fromUtf8(info.label), parent);
    c->setObjectName(QString::fromUtf8(info.name));
    c->setToolTip(QString::fromUtf8(info.tip));
    // Only the exact text "1" checks the box; "01" or "true" would leave it clear.
    c->setChecked(std::string_view(info.defaultText) == "1");
    return c;
}

QString setting_label(const QWidget* field) {
    const config::FieldInfo* info = config::find_field(field->objectName().toStdString());
    return info ? QString::fromUtf8(info->label) : QString();
}

QLabel* make_label(const QString& text, QWidget* parent, const char* objectName) {
    auto* l = new QLabel(text, parent);
    if (objectName) l->setObjectName(QString::fromUtf8(objectName));
    return l;
}

void add_setting_row(QGridLayout* grid, int row, int col, QWidget* field, const QString& unit) {
    QWidget* parent = grid->parentWidget();
    if (qobject_cast<QCheckBox*>(field)) {
        // A check box carries its own caption, so it starts in the caption's column and, without a
        // unit, covers the field's column too.
        grid->addWidget(field, row, col, 1, unit.isEmpty() ? 2 : 1);
    } else {
        const QString caption = setting_label(field);
        if (!caption.isEmpty()) {
            QLabel* label = make_label(caption, parent);
            label->setWordWrap(true); // long captions take two lines in narrow frames
            grid->addWidget(label, row, col);
        }
        // The field stays in the second column even when it has no caption, which keeps the rows
        // aligned.
        grid->addWidget(field, row, col + 1);
    }
    if (!unit.isEmpty()) grid->addWidget(make_label(unit, parent), row, col + 2);
}

QPushButton* make_button(const char* objectName, const QString& caption, QWidget* parent,
                         const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf8(objectName));
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

QGroupBox* make_frame(const char* objectName, const QString& caption, QWidget* parent) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromUtf8(objectName));
    return g;
}

QGridLayout* frame_grid(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(4, 2, 4, 3);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    return grid;
}

void add_with_caption(QGridLayout* g, int row, int col, QWidget* mark, QLabel* caption,
                      int columns) {
    auto* box = new QHBoxLayout;
    box->setSpacing(4);
    box->addWidget(mark);
    // The stretch gives spare width to the caption rather than to the mark.
    box->addWidget(caption, 1);
    g->addLayout(box, row, col, 1, columns);
}

void set_short_width(QLineEdit* e, int characters) {
    // For 4 characters this is the width of "0000" in the edit's present font; a later font change
    // does not resize the field.
    const int w = e->fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('0')));
    e->setFixedWidth(w + 10);
}

} // namespace grivo
