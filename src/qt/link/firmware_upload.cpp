/*
 * Turns the board chosen in the menu into an avrdude script and runs it in a terminal. The writing
 * and starting steps report their own failure on the service line and return false, which stops
 * the sequence. Both compute the script's path from chemin_appli, so that value must not change
 * between them.
 */
#include "link/firmware_upload.h"

#include "app/dialogs.h"
#include "app/file_names.h"
#include "app/files.h"
#include "app/message_lines.h"
#include "app/numbers.h"
#include "app/shared_values.h"
#include "app/wait.h"
#include "link/connection_manager.h"
#include "link/interface_panel.h"
#include "link/machine_link.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <climits>

namespace grivo {

namespace {
constexpr double kLiberationPortMs = 1000;
const QString kQuestion =
    QStringLiteral("Voulez-vous vraiment reprogrammer le microcontroleur ?\r\n");
const QString kPortInvalide = QStringLiteral("Définir un numéro de port valide\r\n");
const QString kRelancer = QStringLiteral("Relancer Grivo avant de poursuivre");

int port_number(const QLineEdit* box) {
    // Halves go to the even number: 2.5 gives port 2, 3.5 gives 4. The clamp comes before the cast
    // because converting a double outside the range of int is undefined; 3000000000 becomes
    // INT_MAX.
    const double n = round_half_even(val(box->text().toStdString()));
    return n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// The terminal program: $TERMINAL, else x-terminal-emulator; empty when there is none.
QString terminal_program() {
    const QString named = qEnvironmentVariable("TERMINAL");
    // A name that is set but not found gives an empty result; x-terminal-emulator is tried only
    // when the variable is unset or empty.
    if (!named.isEmpty()) return QStandardPaths::findExecutable(named);
    return QStandardPaths::findExecutable("x-terminal-emulator");
}
} // namespace

FirmwareUpload::FirmwareUpload(const Entries& entries, MachineLink& link,
                               ConnectionManager& connection, InterfacePanel& Frame5,
                               MessageLines& messages, Dialogs& dialogs, const SharedValues& v,
                               QObject* parent)
    : QObject(parent), link_(link), connection_(connection), frame5_(Frame5), messages_(messages),
      dialogs_(dialogs), v_(v) {
    // The entries are not kept, so their actions must exist now. Passing this as context drops the
    // connections when the object is destroyed.
    connect(entries.Prog_uno_rev3, &QAction::triggered, this,
            [this] { programmation(link::Board::UnoRev3); });
    connect(entries.Prog_duemilanove, &QAction::triggered, this,
            [this] { programmation(link::Board::Duemilanove); });
    connect(entries.Prog_nano, &QAction::triggered, this,
            [this] { programmation(link::Board::Nano); });
}

bool FirmwareUpload::ecriture_script(link::Board board) {
    link::UploadScriptInput in;
    in.chemin_appli = v_.chemin_appli;
    in.board = board;
    in.port_device = path_bytes(link_.devicePath(port_number(frame5_.AdressePort)));
    // Plain concatenation: chemin_appli must end with a slash, as in "/opt/grivo/", for this path
    // to be right.
    const std::string own = v_.chemin_appli + "Grivo_uploader/avrdude";
    if (QFileInfo(shown_name(own)).isExecutable()) {
        in.avrdude = own;
    } else {
        const QString system = QStandardPaths::findExecutable("avrdude");
        if (system.isEmpty()) {
            messages_.service("Programmation impossible : avrdude introuvable");
            return false;
        }
        in.avrdude = path_bytes(system);
    }
    const std::string script = link::chemin_script_programmation(v_.chemin_appli);
    if (!write_file_atomically(script, link::texte_script_programmation(in))) {
        messages_.service("Programmation impossible : écriture du fichier " + shown_name(script) +
                          " impossible");
        return false;
    }
    return true;
}

bool FirmwareUpload::lancement_script() {
    const QString terminal = terminal_program();
    if (terminal.isEmpty()) {
        messages_.service("Programmation impossible : aucun terminal (x-terminal-emulator ou "
                          "$TERMINAL) pour lancer avrdude");
        return false;
    }
    const QString script = shown_name(link::chemin_script_programmation(v_.chemin_appli));
    // True means only that the terminal started. The process is detached, so avrdude's outcome
    // never comes back here and closing the program does not stop it.
    if (!QProcess::startDetached(terminal, {"-e", "/bin/sh", script})) {
        messages_.service("Programmation impossible : le terminal " + terminal + " ne démarre pas");
        return false;
    }
    return true;
}

void FirmwareUpload::programmation(link::Board board) {
    if (!ecriture_script(board)) return;
    if (!dialogs_.yesNo(kQuestion, false)) return;
    if (!link_.isOpen()) {
        dialogs_.message(kPortInvalide);
    } else {
        // The port has to be released before avrdude opens it, hence the close and the 1000 ms
        // pause ahead of the start. Nothing here opens the link again afterwards.
        connection_.connexion_off();
        attente_ms(kLiberationPortMs);
        if (!lancement_script()) return;
    }
    messages_.service(kRelancer);
}

} // namespace grivo
