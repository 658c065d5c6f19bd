#pragma once
// The fields of the parameter set, found by their names (the names of their controls) among
// the panels of the window. The parameter file reads and writes them by name; the score
// conversion reads its settings from them.

#include <QString>
#include <map>
#include <string>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace grivo {

class SettingsFields {
public:
    // Every stored field of the set (and the bridge planner's Text14, Text15) under `root`.
    explicit SettingsFields(QWidget& root);

    // The field of that name: a QLineEdit or a QCheckBox; nullptr for a name not of the set.
    QWidget* champ(const std::string& name) const;
    QLineEdit* edit(const std::string& name) const;
    QCheckBox* check(const std::string& name) const;

    // The text of a field as typed (UTF-8), "1" or "0" for an option. A name that names no
    // field is a fault of the caller: std::invalid_argument.
    std::string text(const std::string& name) const;

private:
    std::map<std::string, QWidget*> fields_;
};

} // namespace grivo
