/*
 * Finds the widgets once, at construction, and keeps them in a map by object name; every accessor
 * goes through champ. The panels must therefore exist before this object and outlive it, since the
 * map does not own them.
 */
#include "config/settings_fields.h"

#include "config/parameter_fields.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>
#include <stdexcept>

namespace grivo {

SettingsFields::SettingsFields(QWidget& root) {
    auto take = [&](const std::string& name) {
        QWidget* w = root.findChild<QWidget*>(QString::fromStdString(name));
        // With assertions compiled out, a missing control is stored as null, and champ then
        // answers as for an unknown name.
        Q_ASSERT_X(w, "SettingsFields", name.c_str());
        fields_[name] = w;
    };
    for (const config::FieldInfo& info : config::parameter_fields())
        take(info.name);
    for (int i = 1; i <= config::kTrackCount; ++i) {
        take("Note(" + std::to_string(i) + ")");
        take("Position(" + std::to_string(i) + ")");
    }
}

QWidget* SettingsFields::champ(const std::string& name) const {
    const auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

QLineEdit* SettingsFields::edit(const std::string& name) const {
    // The cast gives null for an unknown name and also for a field of another kind, such as a
    // check box.
    return qobject_cast<QLineEdit*>(champ(name));
}

QCheckBox* SettingsFields::check(const std::string& name) const {
    return qobject_cast<QCheckBox*>(champ(name));
}

std::string SettingsFields::text(const std::string& name) const {
    QWidget* w = champ(name);
    if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked() ? "1" : "0";
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    throw std::invalid_argument("no setting field named " + name);
}

} // namespace grivo
