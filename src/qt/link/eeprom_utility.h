#pragma once
// The EEPROM utility "Utilitaire EEPROM" (Form2): one byte of the controller's EEPROM read or
// written by hand. Alt+E shows it, placed 400 twips right of and below the main window's
// corner; it exists once and is kept until the exit sequence closes it.
//
// The address must be a whole number from 0 to 1023 (the ATmega328P holds 1 KiB) and a value a
// whole number from 0 to 255: anything else is refused with a message and nothing is sent.

#include <QObject>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace grivo {

class Dialogs;
class MachineLink;

class Form2 : public QWidget {
    Q_OBJECT
public:
    // A window of its own (modeless), child of the main window so that it goes with it.
    explicit Form2(QWidget& mainWindow);

    QLabel* Label1 = nullptr;        // "Adresse"
    QLineEdit* adress = nullptr;     // EEPROM address to read
    QLabel* Label2 = nullptr;        // "Valeur"
    QLineEdit* value = nullptr;      // value read, or value to write
    QPushButton* Command1 = nullptr; // "Read"
    QPushButton* Command2 = nullptr; // "Write"
};

class EepromUtility : public QObject {
    Q_OBJECT
public:
    EepromUtility(QWidget& mainWindow, MachineLink& link, Dialogs& dialogs,
                  QObject* parent = nullptr);

    // Alt+E: the window, created on first use, placed and shown again.
    void affichage();
    Form2* form2() const { return form2_; }

    // "NUxxxxx", "rd" + address, the byte's character, a lone LF; the byte into `value`.
    void read_EEPROM();
    // "NUxxxxx", "wr" + value, "A", then 300 ms.
    void write_EEPROM();

private:
    // The whole number of `box` within 0..most; nothing, with a message, otherwise.
    std::optional<long long> champ(const QLineEdit* box, long long most, const char* what);
    bool connecte();

    QWidget& window_;
    MachineLink& link_;
    Dialogs& dialogs_;
    Form2* form2_ = nullptr;
};

} // namespace grivo
