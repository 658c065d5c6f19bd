#pragma once
// When the link to the controller opens and closes, and how its state shows: the port number
// in AdressePort (each change reopens the link), the open after a parameter file load, the
// arrival and removal of devices, the port search started by a click on Label3, the indicators
// Shape1 and Shape2, and the busy pointer of the search and of an arrival.
//
// No path ends the program: a port that does not open leaves the link closed and marked
// disconnected (red).

#include <QObject>
#include <QString>

namespace grivo {

class DeviceWatcher;
class Indicator;
class InterfacePanel;
class MachineLink;
class MessageLines;
class ParameterUpload;

class ConnectionManager : public QObject {
    Q_OBJECT
public:
    // Connects the AdressePort change, the Label3 click, the device notifications and the loss
    // of the line. Shape1 is in Frame5, Shape2 in the frame "Contrôle".
    ConnectionManager(MachineLink& link, DeviceWatcher& devices, InterfacePanel& Frame5,
                      Indicator& Shape2, MessageLines& messages, ParameterUpload& upload,
                      QObject* parent = nullptr);

    void ouverture_port(); // open on AdressePort, connect; disconnected when it did not open
    // Line set-up, the controller's answer awaited (bounded), green, search over, parameters
    // uploaded, pointer normal. A controller that never answers: the port stays open, the
    // indicators red, nothing uploaded, a message.
    void connexion_on();
    void connexion_off(); // closed, red, pointer normal

    void AdressePort_Change(); // outside a search: reopen on the new number
    void Label3_Click();       // port search, 32 down to 0, while the link is closed

    // Device notifications (the watcher's, or any other source): only a serial port (type 3,
    // identifier 0) named "COM<n>" is taken on arrival; any removal disconnects.
    void arrivee_peripherique(int type, int identifiant, const QString& nom);
    void retrait_peripherique();
    // The open line went away (device unplugged, controller gone): disconnected, and the
    // service line names the port.
    void ligne_perdue();

    bool RechercheEnCours = false; // a port search is running

    static const QColor& couleurConnecte();   // light green
    static const QColor& couleurDeconnecte(); // light red

signals:
    // A line is being set up: the controller behind it is not known yet.
    void connexionCommencee();
    // The controller answered, before its parameters are sent (the version query of our
    // firmware's fast mode goes there).
    void controleurPresent();
    // The link was set up and the machine parameters sent: the machine is there again.
    void connecte();
    // The link is closed (connexion_off: a removal, a failed open, a lost line).
    void deconnecte();

private:
    // connexion_off after an open of the operator's that failed, and why on the service line
    // when it is something to fix.
    void echec_ouverture();
    // Port number := AdressePort, open, connexion_on; false at the first step that fails.
    bool ouvrir_sur_adresse();
    void couleur_indicateurs(const QColor& c);

    MachineLink& link_;
    InterfacePanel& frame5_;
    Indicator& shape2_;
    MessageLines& messages_;
    ParameterUpload& upload_;
};

} // namespace grivo
