#include "link/connection_manager.h"

#include "app/clickable_label.h"
#include "app/indicator.h"
#include "app/message_lines.h"
#include "app/mouse_pointer.h"
#include "app/numbers.h"
#include "app/wait.h"
#include "link/controller_probe.h"
#include "link/device_watcher.h"
#include "link/interface_panel.h"
#include "link/machine_link.h"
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

ConnectionManager::ConnectionManager(MachineLink& link, DeviceWatcher& devices,
                                     InterfacePanel& Frame5, Indicator& Shape2,
                                     MessageLines& messages, ParameterUpload& upload,
                                     QObject* parent)
    : QObject(parent), link_(link), frame5_(Frame5), shape2_(Shape2), messages_(messages),
      upload_(upload) {
    connect(Frame5.AdressePort, &QLineEdit::textChanged, this, [this] { AdressePort_Change(); });
    connect(Frame5.Label3, &ClickableLabel::clicked, this, [this] { Label3_Click(); });
    connect(&link, &MachineLink::lineLost, this, &ConnectionManager::ligne_perdue);
    connect(&devices, &DeviceWatcher::arrivee, this, &ConnectionManager::arrivee_peripherique);
    connect(&devices, &DeviceWatcher::retrait, this, &ConnectionManager::retrait_peripherique);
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
    frame5_.Shape1->setColor(c);
    shape2_.setColor(c);
}

bool ConnectionManager::ouvrir_sur_adresse() {
    MachineLink& link = link_;
    if (!link.setPortNumber(port_number(frame5_.AdressePort))) return false;
    if (!link.open()) return false;
    connexion_on();
    return true;
}

void ConnectionManager::ouverture_port() {
    ouvrir_sur_adresse();
    if (!link_.isOpen()) echec_ouverture();
}

void ConnectionManager::echec_ouverture() {
    connexion_off();
    // Why, when the operator can fix it (the rights on the device, another program on it).
    if (!link_.echecOuverture().isEmpty()) messages_.service(link_.echecOuverture());
}

void ConnectionManager::connexion_on() {
    emit connexionCommencee();
    // A line set-up that fails (the line went away meanwhile) skips the rest: the open paths
    // then find the port closed and disconnect.
    if (!link_.configuration_port()) return;
    // The board restarted when its port opened: nothing is sent that its bootloader could take,
    // and the machine shows connected, only once the controller has answered. A board that
    // never answers (blank, another program) keeps its port open, so that it can be programmed,
    // with the indicators red and nothing uploaded.
    if (!attente_controleur(link_)) {
        if (!link_.isOpen()) return;
        couleur_indicateurs(couleurDeconnecte());
        messages_.service(
            QStringLiteral("Le contrôleur ne répond pas (port COM%1)").arg(link_.portNumber()));
        pointeur_normal();
        return;
    }
    emit controleurPresent();
    if (!link_.isOpen()) return;
    couleur_indicateurs(couleurConnecte());
    RechercheEnCours = false;
    upload_.param_arduino();
    pointeur_normal();
    if (link_.isOpen()) emit connecte();
}

void ConnectionManager::connexion_off() {
    // Also releases the port of a line that was lost but not closed yet.
    link_.close();
    couleur_indicateurs(couleurDeconnecte());
    pointeur_normal();
    emit deconnecte();
}

void ConnectionManager::AdressePort_Change() {
    if (!RechercheEnCours) {
        if (link_.isOpen()) link_.close();
        ouvrir_sur_adresse();
        if (!link_.isOpen()) echec_ouverture();
    }
    if (!link_.isOpen()) connexion_off();
}

void ConnectionManager::arrivee_peripherique(int type, int identifiant, const QString& nom) {
    if (type != DeviceWatcher::kTypePortSerie || identifiant != 0) return;
    messages_.service(messages_.serviceText() + kCardDetected);
    BusyPointer busy;
    frame5_.AdressePort->setText(nom.mid(3)); // a change reopens the link on that number
    if (!link_.isOpen()) ouvrir_sur_adresse();
    // An open that failed here leaves the link marked disconnected, as every open path does.
    if (!link_.isOpen()) echec_ouverture();
}

void ConnectionManager::retrait_peripherique() {
    connexion_off();
}

void ConnectionManager::ligne_perdue() {
    connexion_off();
    messages_.service(
        QStringLiteral("Liaison perdue avec la machine (port COM%1)").arg(link_.portNumber()));
}

void ConnectionManager::Label3_Click() {
    // A second click during a search would start a second search inside the first.
    if (link_.isOpen() || RechercheEnCours) return;
    MachineLink& link = link_;
    frame5_.AdressePort->setText(QString::number(kFirstSearchedPort));
    RechercheEnCours = true;
    BusyPointer busy;
    while (RechercheEnCours) {
        // Probe with the link itself; its failures are only a "no".
        const int n = port_number(frame5_.AdressePort);
        if (link.setPortNumber(n)) link.open();
        if (link.isOpen()) {
            link.close();
            link.setPortNumber(port_number(frame5_.AdressePort));
            link.open();
            RechercheEnCours = false;
            connexion_on();
        } else if (n > 0) {
            frame5_.AdressePort->setText(QString::number(n - 1));
        } else {
            RechercheEnCours = false;
            connexion_off();
        }
        attente_ms(kPauseBetweenProbesMs);
        QCoreApplication::processEvents();
    }
    // A set-up that failed after the probe opened the port leaves the link marked disconnected.
    if (!link.isOpen()) connexion_off();
}

} // namespace grivo
