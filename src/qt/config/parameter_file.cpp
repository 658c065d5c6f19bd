#include "config/parameter_file.h"

#include "app/backgrounds.h"
#include "app/dialogs.h"
#include "app/file_list.h"
#include "app/file_names.h"
#include "app/files.h"
#include "app/message_lines.h"
#include "app/mouse_pointer.h"
#include "app/shared_values.h"
#include "config/option_reactions.h"
#include "config/set_file.h"
#include "config/settings_fields.h"
#include "link/connection_manager.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <sys/stat.h>
#include <utility>

namespace grivo {

const QString ParameterFile::kFiltre = QStringLiteral("Fichiers (*.set)|*.set|Tous (*.*)|*.*|");

namespace {
constexpr int kLineAdressePort = 16;

// Files are 8-bit text.
std::string bytes_of(const QString& text) {
    const QByteArray b = text.toLatin1();
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

std::string with_separator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The name of a File1 entry, as the file system has it.
std::string entry_name(const QListWidgetItem* item) {
    const QByteArray b = item->data(Qt::UserRole).toByteArray();
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

bool same_folder(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
} // namespace

ParameterFile::ParameterFile(SettingsFields& fields, SharedValues& v, MessageLines& messages,
                             Dialogs& dialogs, const Controls& controls, OptionReactions& notes,
                             ConnectionManager& connection, ParameterUpload& upload,
                             MachineLink& link, QObject* parent)
    : QObject(parent), fields_(fields), v_(v), messages_(messages), dialogs_(dialogs), c_(controls),
      notes_(notes), connection_(connection), upload_(upload), link_(link) {
    connect(c_.Sauve_param, &QAction::triggered, this, [this] { Sauve_param_Click(); });
    // Only the operator's choice loads: focus, activation and changes made by the program do not.
    connect(c_.File1, &FileList::fileChosen, this, [this] { load(); });
    refreshFile1();
}

void ParameterFile::refreshFile1() {
    FileList* list = c_.File1;
    // Refreshing is not a choice of the operator: no selection signal, the current file kept.
    const QSignalBlocker quiet(list);
    const std::string current = list->currentItem() ? entry_name(list->currentItem()) : "";
    list->clear();
    for (const std::string& name : files_with_suffix(v_.chemin_appli, ".set")) {
        auto* item = new QListWidgetItem(shown_name(name), list);
        item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
        if (!current.empty() && name == current) list->setCurrentItem(item);
    }
}

void ParameterFile::Sauve_param_Click() {
    const QString initial = shown_name(v_.chemin_appli + v_.fichier_param);
    const std::optional<QString> path = dialogs_.saveFile(initial, kFiltre);
    if (!path || path->isEmpty()) return;
    bool saved = false;
    {
        BusyPointer busy;
        const std::string content = config::write_set(
            [this](const std::string& field) -> std::string {
                QWidget* w = fields_.champ(field);
                if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked() ? "1" : "0";
                if (auto* edit = qobject_cast<QLineEdit*>(w)) return bytes_of(edit->text());
                return {};
            },
            v_.reserve_param);
        saved = write_file_atomically(path_bytes(*path), content);
    }
    // The operator must not believe the set is kept when it is not: the service line is on
    // another page, so a message box says it where the operator is.
    if (!saved) {
        const QString text =
            QStringLiteral("Enregistrement impossible du fichier de paramètres : ") + *path;
        messages_.service(text);
        dialogs_.message(text);
    } else {
        emit fichierSauve(path_bytes(*path));
    }
    refreshFile1();
}

void ParameterFile::load() {
    const QListWidgetItem* item = c_.File1->currentItem();
    request({with_separator(v_.chemin_appli), item ? entry_name(item) : std::string()});
}

void ParameterFile::chargeDuContexte(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    v_.fichier_param = slash == std::string::npos ? path : path.substr(slash + 1);
    request({with_separator(slash == std::string::npos ? v_.chemin_appli : path.substr(0, slash)),
             v_.fichier_param});
}

void ParameterFile::loadFile(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        with_separator(slash == std::string::npos ? "." : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (same_folder(folder, v_.chemin_appli)) {
        const QSignalBlocker quiet(c_.File1);
        for (int i = 0; i < c_.File1->count(); ++i)
            if (entry_name(c_.File1->item(i)) == name) c_.File1->setCurrentRow(i);
    }
    request({folder, name});
}

void ParameterFile::request(const Request& r) {
    if (loading_) {
        // Asked for from inside a load (a choice made during its waits): it comes next.
        next_ = r;
        return;
    }
    loading_ = true;
    for (std::optional<Request> current = r; current; current = std::exchange(next_, std::nullopt))
        run(*current);
    loading_ = false;
    emit chargementTermine();
}

void ParameterFile::run(const Request& r) {
    SharedValues& v = v_;
    emit lectureCommencee();
    if (!v.RestitutionEnCours) v.fichier_param = r.name;
    if (v.fichier_param.empty()) return;

    const QString name = shown_name(v.fichier_param);
    // Only a regular file is read (a FIFO or a device would hang the window), and at most what
    // a parameter file can hold.
    const config::ParameterFileRead file = config::read_parameter_file(r.folder + v.fichier_param);
    if (!file.ok) {
        // Nothing is loaded and nothing else happens: the set stays as it is.
        messages_.service((file.missing
                               ? QStringLiteral("Fichier de paramètres introuvable : ")
                               : QStringLiteral("Lecture impossible du fichier de paramètres : ")) +
                          name);
        return;
    }
    const config::SetReadResult& read = file.set;

    // Each write runs the field's own change reaction before the next line.
    for (const config::SetAssignment& a : read.assignments) {
        if (a.field == "reserve_param") {
            v.reserve_param = static_cast<std::int32_t>(std::stol(a.text));
            continue;
        }
        if (a.line == kLineAdressePort && link_.isOpen()) continue;
        QWidget* w = fields_.champ(a.field);
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(a.text == "1");
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(
                QString::fromLatin1(a.text.data(), static_cast<qsizetype>(a.text.size())));
    }
    if (read.complete() && !fields_.check("valid_pwm")->isChecked()) {
        QLineEdit* dcycle = fields_.edit("dcycle_pwm");
        dcycle->setEnabled(false);
        setGreyBackground(dcycle);
    }

    charge_ = r.folder + v.fichier_param;
    emit fichierCharge(read_side_file(charge_));
    emit charge();
    notes_.construction_nom_note();
    messages_.service(v.RestitutionEnCours ? QStringLiteral("Ouverture d'un fichier Midi")
                                           : QStringLiteral("Ouvrir un fichier Midi"));
    connection_.ouverture_port();
    if (link_.isOpen()) upload_.param_arduino();
}

} // namespace grivo
