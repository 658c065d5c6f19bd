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
class Form1;

class ConnectionManager : public QObject {
    Q_OBJECT
public:
    // Connects the AdressePort change, the Label3 click and the device notifications.
    explicit ConnectionManager(Form1& f);

    void ouverture_port(); // open on AdressePort, connect; disconnected when it did not open
    void connexion_on();   // line set-up, green, search over, parameters uploaded, pointer normal
    void connexion_off();  // closed, red, pointer normal

    void AdressePort_Change(); // outside a search: reopen on the new number
    void Label3_Click();       // port search, 32 down to 0, while the link is closed

    // Device notifications (the watcher's, or any other source): only a serial port (type 3,
    // identifier 0) named "COM<n>" is taken on arrival; any removal disconnects.
    void arrivee_peripherique(int type, int identifiant, const QString& nom);
    void retrait_peripherique();

    bool RechercheEnCours = false; // a port search is running

    static const QColor& couleurConnecte();   // light green
    static const QColor& couleurDeconnecte(); // light red

    DeviceWatcher* deviceWatcher() const { return watcher_; }

private:
    // Port number := AdressePort, open, connexion_on; false at the first step that fails.
    bool ouvrir_sur_adresse();
    void couleur_indicateurs(const QColor& c);

    Form1& f_;
    DeviceWatcher* watcher_ = nullptr;
};

} // namespace grivo
