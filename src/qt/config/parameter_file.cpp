#include "config/parameter_file.h"

#include "app/backgrounds.h"
#include "app/dialogs.h"
#include "app/form1.h"
#include "config/set_file.h"
#include "link/connection_manager.h"
#include "link/machine_link.h"
#include "app/mouse_pointer.h"
#include "link/parameter_upload.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <utility>

namespace grivo {

const QString ParameterFile::kFiltre = QStringLiteral("Fichiers (*.set)|*.set|Tous (*.*)|*.*|");

namespace {
constexpr int kLineAdressePort = 16;
// A parameter file is about 1 KiB; anything past this cannot hold more of its 162 lines.
constexpr qint64 kLargestRead = 1 << 20;

// Files are 8-bit text.
std::string bytes_of(const QString& text) {
    const QByteArray b = text.toLatin1();
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

QString with_separator(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}
} // namespace

ParameterFile::ParameterFile(Form1& f) : QObject(&f), f_(f) {
    connect(f.Sauve_param, &QAction::triggered, this, [this] { Sauve_param_Click(); });
    connect(f.File1, &QListWidget::currentItemChanged, this, [this] { load(); });
}

QWidget* ParameterFile::champ(const std::string& field) const {
    return f_.findChild<QWidget*>(QString::fromStdString(field));
}

void ParameterFile::Sauve_param_Click() {
    const QString initial = QString::fromStdString(f_.v.chemin_appli + f_.v.fichier_param);
    const std::optional<QString> path = f_.dialogs->saveFile(&f_, initial, kFiltre);
    if (!path || path->isEmpty()) return;
    pointeur_occupe();
    const std::string content = config::write_set(
        [this](const std::string& field) -> std::string {
            QWidget* w = champ(field);
            if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked() ? "1" : "0";
            if (auto* edit = qobject_cast<QLineEdit*>(w)) return bytes_of(edit->text());
            return {};
        },
        f_.v.reserve_param);
    QSaveFile file(*path);
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.write(content.data(), static_cast<qint64>(content.size())) ==
                           static_cast<qint64>(content.size()) &&
                       file.commit();
    pointeur_normal();
    // The operator must not believe the set is kept when it is not.
    if (!saved)
        f_.Label_defautP->setText(
            QStringLiteral("Enregistrement impossible du fichier de paramètres : ") +
            QDir::toNativeSeparators(*path));
    f_.refreshFile1();
}

void ParameterFile::load() {
    const QListWidgetItem* item = f_.File1->currentItem();
    request({QString::fromStdString(f_.v.chemin_appli), item ? item->text() : QString()});
}

void ParameterFile::loadFile(const QString& path) {
    const QFileInfo file(path);
    const QString folder = with_separator(file.absolutePath());
    const QString appFolder = QString::fromStdString(f_.v.chemin_appli);
    if (QDir(folder).canonicalPath() == QDir(appFolder).canonicalPath()) {
        const auto items = f_.File1->findItems(file.fileName(), Qt::MatchExactly);
        const QSignalBlocker quiet(f_.File1);
        if (!items.isEmpty()) f_.File1->setCurrentItem(items.first());
    }
    request({folder, file.fileName()});
}

void ParameterFile::request(const Request& r) {
    if (loading_) {
        // Asked for from inside a load (a selection made during its waits): it comes next.
        next_ = r;
        return;
    }
    loading_ = true;
    for (std::optional<Request> current = r; current; current = std::exchange(next_, std::nullopt))
        run(*current);
    loading_ = false;
}

void ParameterFile::run(const Request& r) {
    SharedValues& v = f_.v;
    v.AnnulationDemandee = false;
    if (!v.RestitutionEnCours) v.fichier_param = r.name.toStdString();
    if (v.fichier_param.empty()) return;

    const QString name = QString::fromStdString(v.fichier_param);
    QFile file(r.folder + name);
    if (!file.open(QIODevice::ReadOnly)) {
        // Nothing is loaded and nothing else happens: the set stays as it is.
        f_.Label_defautP->setText(
            (file.exists() ? QStringLiteral("Lecture impossible du fichier de paramètres : ")
                           : QStringLiteral("Fichier de paramètres introuvable : ")) +
            name);
        return;
    }
    const QByteArray bytes = file.read(kLargestRead);
    file.close();
    const config::SetReadResult read =
        config::read_set_lines(config::split_lines(std::string(bytes.constData(), bytes.size())));

    // Each write runs the field's own change reaction before the next line.
    for (const config::SetAssignment& a : read.assignments) {
        if (a.field == "reserve_param") {
            v.reserve_param = static_cast<std::int32_t>(std::stol(a.text));
            continue;
        }
        if (a.line == kLineAdressePort && f_.SComm1->isOpen()) continue;
        QWidget* w = champ(a.field);
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(a.text == "1");
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(
                QString::fromLatin1(a.text.data(), static_cast<qsizetype>(a.text.size())));
    }
    if (read.complete() && !f_.valid_pwm->isChecked()) {
        f_.dcycle_pwm->setEnabled(false);
        setGreyBackground(f_.dcycle_pwm);
    }

    f_.Ouvre_midi->setEnabled(true);
    f_.construction_nom_note();
    f_.Label_defautP->setText(v.RestitutionEnCours ? QStringLiteral("Ouverture d'un fichier Midi")
                                                   : QStringLiteral("Ouvrir un fichier Midi"));
    f_.Avance->setEnabled(true);
    f_.connectionManager->ouverture_port();
    if (f_.SComm1->isOpen()) f_.parameterUpload->param_arduino();
}

} // namespace grivo
