/*
 * Sends one EEPROM read or write to the controller for each button click and shows the result in a
 * small window. Both handlers check the typed number, then the link, send "NU" and the command
 * frame, and wait a bounded time on the link's shared receive state. A refusal or a timeout ends
 * in a dialog. The handlers use the window's boxes directly, so affichage must have created it
 * before either runs.
 */
#include "link/eeprom_utility.h"

#include "app/dialogs.h"
#include "app/numbers.h"
#include "app/twips.h"
#include "app/wait.h"
#include "link/controller_probe.h"
#include "link/eeprom_reply.h"
#include "link/machine_link.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {
constexpr long long kLastAddress = 1023;
constexpr long long kLargestByte = 255;
constexpr double kAfterWriteMs = 300;
// The byte read may be any character, so every reply flag has to end the wait.
constexpr unsigned kAnyCharacter = ReplyA | ReplyB | ReplyC | ReplyD | ReplyOtherFlag;

// The character of the reply that ended the wait.
char reply_character(const link::ReceiveState& s) {
    // Letters A to D are rebuilt from their flags, others come from ReplyChar: a stored 66 arrives
    // as 'B' and sets ReplyB. The last line takes D for granted, so call this only after a
    // successful wait.
    if (s.ReplyOther) return s.ReplyChar;
    if (s.ReplyA) return 'A';
    if (s.ReplyB) return 'B';
    if (s.ReplyC) return 'C';
    return 'D';
}
} // namespace

Form2::Form2(QWidget& mainWindow) : QWidget(&mainWindow, Qt::Window) {
    setObjectName("Form2");
    setWindowTitle("Utilitaire EEPROM");
    auto* g = new QGridLayout(this);
    Label1 = new QLabel("Adresse", this);
    Label1->setObjectName("Label1");
    adress = new QLineEdit("0", this);
    adress->setObjectName("adress");
    Label2 = new QLabel("Valeur", this);
    Label2->setObjectName("Label2");
    value = new QLineEdit("0", this);
    value->setObjectName("value");
    Command1 = new QPushButton("Read", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Write", this);
    Command2->setObjectName("Command2");
    g->addWidget(Label1, 0, 0);
    g->addWidget(adress, 0, 1);
    g->addWidget(Command1, 0, 2);
    g->addWidget(Label2, 1, 0);
    g->addWidget(value, 1, 1);
    g->addWidget(Command2, 1, 2);
}

EepromUtility::EepromUtility(QWidget& mainWindow, MachineLink& link, Dialogs& dialogs,
                             QObject* parent)
    : QObject(parent), window_(mainWindow), link_(link), dialogs_(dialogs) {}

void EepromUtility::affichage() {
    // Connecting inside this branch gives each button one connection; outside it, every Alt+E
    // would add another and one click would send its frames several times.
    if (!form2_) {
        form2_ = new Form2(window_);
        connect(form2_->Command1, &QPushButton::clicked, this, [this] { read_EEPROM(); });
        connect(form2_->Command2, &QPushButton::clicked, this, [this] { write_EEPROM(); });
    }
    const QSize offset = twips_to_pixels(&window_, QSize(400, 400));
    form2_->move(window_.frameGeometry().topLeft() + QPoint(offset.width(), offset.height()));
    form2_->show();
    form2_->raise();
    form2_->activateWindow();
}

std::optional<long long> EepromUtility::champ(const QLineEdit* box, long long most,
                                              const char* what) {
    long long n = 0;
    const std::string text = box->text().toStdString();
    // An empty box reads as 0, as every box of the program does.
    if (text.find_first_not_of(' ') == std::string::npos) return 0;
    // The range test runs only on text that parsed: 1024 in the address box exceeds 1023, so it is
    // refused and the message quotes both.
    if (strict_integer(text, n) && n >= 0 && n <= most) return n;
    dialogs_.message(QString("%1 invalide : « %2 » (un nombre entier de 0 à %3)")
                         .arg(QString::fromUtf8(what), box->text())
                         .arg(most));
    return std::nullopt;
}

bool EepromUtility::connecte() {
    if (link_.isOpen()) return true;
    dialogs_.message("Utilitaire EEPROM : machine non connectée");
    return false;
}

void EepromUtility::read_EEPROM() {
    const std::optional<long long> address = champ(form2_->adress, kLastAddress, "Adresse");
    // The number is tested before the link, so a click that fails both shows one dialog.
    if (!address || !connecte()) return;
    link::ReceiveState& s = link_.state();
    link_.envoi_trame("NU");
    link_.envoi_trame("rd", static_cast<double>(*address));
    // The next character is the byte, whatever it is: a reply letter is the code of its letter.
    s.ReplyChar = '\0';
    // A flag left by an earlier reply would end the wait at once and pass an old character off as
    // the byte.
    link_.effacement_reponses(kAnyCharacter);
    // A controller answers at once; one that does not is not waited for without end.
    if (!link_.attente_reponse(kAnyCharacter, nullptr, kReadinessReplyMs)) {
        dialogs_.message(link_.isOpen()
                             ? "Lecture EEPROM interrompue : non réponse machine"
                             : "Lecture EEPROM interrompue : liaison perdue avec la machine");
        return;
    }
    // Copied before the line feed is sent, so a later character cannot change the value shown. The
    // number is displayed in decimal: 65 appears as "65", not "A".
    const std::uint8_t byte = link::eeprom_value(reply_character(s));
    link_.envoi_fin_ligne();
    form2_->value->setText(QString::number(byte));
}

void EepromUtility::write_EEPROM() {
    const std::optional<long long> byte = champ(form2_->value, kLargestByte, "Valeur");
    if (!byte || !connecte()) return;
    link_.envoi_trame("NU");
    link_.envoi_trame("wr", static_cast<double>(*byte));
    link_.effacement_reponses(ReplyA);
    // Only "A" counts here. Another letter does not end the wait, and after 1000 ms it is reported
    // as no reply.
    if (!link_.attente_reponse(ReplyA, nullptr, kReadinessReplyMs)) {
        dialogs_.message(link_.isOpen()
                             ? "Écriture EEPROM interrompue : non réponse machine"
                             : "Écriture EEPROM interrompue : liaison perdue avec la machine");
        return;
    }
    attente_ms(kAfterWriteMs);
}

} // namespace grivo
