#include "link/connection_manager.h"

#include "app/clickable_label.h"
#include "app/form1.h"
#include "app/indicator.h"
#include "app/numbers.h"
#include "app/wait.h"
#include "link/device_watcher.h"
#include "link/machine_link.h"
#include "app/mouse_pointer.h"
#include "link/parameter_upload.h"

#include <QColor>
#include <QCoreApplication>
#include <QLineEdit>
#include <climits>

namespace grivo {

namespace {
constexpr int kFirstSearchedPort = 32;
constexpr double kPauseBetweenProbesMs = 20;
const QString kCardDetected = QStringLiteral("Carte arduino détectée\r\n");

// The port number of a text: its leading number, to the nearest whole number.
int port_number(const QLineEdit* box) {
    const double n = round_half_even(val(box->text().toStdString()));
    return n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}
} // namespace

ConnectionManager::ConnectionManager(Form1& f) : QObject(&f), f_(f) {
    connect(f.AdressePort, &QLineEdit::textChanged, this, [this] { AdressePort_Change(); });
    connect(f.Label3, &ClickableLabel::clicked, this, [this] { Label3_Click(); });
    watcher_ = new DeviceWatcher(this);
    connect(watcher_, &DeviceWatcher::arrivee, this, &ConnectionManager::arrivee_peripherique);
    connect(watcher_, &DeviceWatcher::retrait, this, &ConnectionManager::retrait_peripherique);
}

const QColor& ConnectionManager::couleurConnecte() {
    static const QColor green(0, 255, 0);
    return green;
}

const QColor& ConnectionManager::couleurDeconnecte() {
    static const QColor red(255, 0, 0);
    return red;
}

void ConnectionManager::couleur_indicateurs(const QColor& c) {
    f_.Shape1->setColor(c);
    f_.Shape2->setColor(c);
}

bool ConnectionManager::ouvrir_sur_adresse() {
    MachineLink& link = *f_.SComm1;
    if (!link.setPortNumber(port_number(f_.AdressePort))) return false;
    if (!link.open()) return false;
    connexion_on();
    return true;
}

void ConnectionManager::ouverture_port() {
    ouvrir_sur_adresse();
    if (!f_.SComm1->isOpen()) connexion_off();
}

void ConnectionManager::connexion_on() {
    // A line set-up that fails (the line went away meanwhile) skips the rest: the open paths
    // then find the port closed and disconnect.
    if (!f_.SComm1->configuration_port()) return;
    couleur_indicateurs(couleurConnecte());
    RechercheEnCours = false;
    f_.parameterUpload->param_arduino();
    pointeur_normal();
}

void ConnectionManager::connexion_off() {
    // Also releases the port of a line that was lost but not closed yet.
    f_.SComm1->close();
    couleur_indicateurs(couleurDeconnecte());
    pointeur_normal();
}

void ConnectionManager::AdressePort_Change() {
    if (!RechercheEnCours) {
        if (f_.SComm1->isOpen()) f_.SComm1->close();
        ouvrir_sur_adresse();
    }
    if (!f_.SComm1->isOpen()) connexion_off();
}

void ConnectionManager::arrivee_peripherique(int type, int identifiant, const QString& nom) {
    if (type != DeviceWatcher::kTypePortSerie || identifiant != 0) return;
    f_.Label_defautP->setText(f_.Label_defautP->text() + kCardDetected);
    pointeur_occupe();
    f_.AdressePort->setText(nom.mid(3)); // a change reopens the link on that number
    if (!f_.SComm1->isOpen()) ouvrir_sur_adresse();
    // An open that failed here leaves the link marked disconnected, as every open path does.
    if (!f_.SComm1->isOpen()) connexion_off();
}

void ConnectionManager::retrait_peripherique() {
    connexion_off();
}

void ConnectionManager::Label3_Click() {
    // A second click during a search would start a second search inside the first.
    if (f_.SComm1->isOpen() || RechercheEnCours) return;
    MachineLink& link = *f_.SComm1;
    f_.AdressePort->setText(QString::number(kFirstSearchedPort));
    RechercheEnCours = true;
    pointeur_occupe();
    while (RechercheEnCours) {
        // Probe with the link itself; its failures are only a "no".
        const int n = port_number(f_.AdressePort);
        if (link.setPortNumber(n)) link.open();
        if (link.isOpen()) {
            link.close();
            link.setPortNumber(port_number(f_.AdressePort));
            link.open();
            RechercheEnCours = false;
            connexion_on();
        } else if (n > 0) {
            f_.AdressePort->setText(QString::number(n - 1));
        } else {
            RechercheEnCours = false;
            connexion_off();
        }
        attente_ms(kPauseBetweenProbesMs);
        QCoreApplication::processEvents();
    }
    // A set-up that failed after the probe opened the port leaves the link marked disconnected.
    if (!link.isOpen()) connexion_off();
    pointeur_normal();
}

} // namespace grivo
