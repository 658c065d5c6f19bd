/*
 * Turns the clicks of the manual buttons into axis moves, punches and resets. A move handler opens
 * a command on the link, calls a primitive of axes_ and closes the command, with its distances
 * read from the text boxes at the moment of the click. The continuous advance keeps looping until
 * a second click, handled inside the first, clears AvanceContinue. The note buttons share
 * perfo_Click() with the punching run, so that method must work both with and without a command of
 * its own.
 */
#include "manual/manual_commands.h"

#include "app/caption_label.h"
#include "app/message_lines.h"
#include "app/run_progress.h"
#include "app/shared_values.h"
#include "app/wait.h"
#include "config/axis_settings_panels.h"
#include "config/note_names.h"
#include "config/option_reactions.h"
#include "config/scale_panel.h"
#include "link/machine_link.h"
#include "manual/manual_panels.h"
#include "run/axes_panel.h"
#include "run/axis_primitives.h"
#include "run/head_moves.h"
#include "run/run_state_keeper.h"
#include "score/perforation_panel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace grivo {

namespace {
constexpr double kPauseApresAnnulationMs = 10;
} // namespace

ManualCommands::ManualCommands(AxisPrimitives& axes, RunStateKeeper& etat, MachineLink& link,
                               SharedValues& v, const Controls& c, MessageLines& messages,
                               OptionReactions& notes, RunProgress& progress, QObject* parent)
    : QObject(parent), axes_(axes), etat_(etat), link_(link), v_(v), c_(c), messages_(messages),
      notes_(notes), progress_(progress) {
    AxesPanel& axe = c.axe;
    // Binds a button to a member function. Two buttons may share a handler, as the origin and
    // punch buttons of the notes page do.
    const auto on = [this](QPushButton* b, void (ManualCommands::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(axe.CommandeX_P, &ManualCommands::CommandeX_P_Click);
    on(axe.CommandeX_M, &ManualCommands::CommandeX_M_Click);
    on(axe.CommandeY_M, &ManualCommands::CommandeY_M_Click);
    on(axe.CommandeZ_M, &ManualCommands::CommandeZ_M_Click);
    on(axe.OrigineX_M, &ManualCommands::OrigineX_M_Click);
    on(axe.RAZ, &ManualCommands::RAZ_Click);
    on(c.notePage.Origine_N, &ManualCommands::OrigineX_M_Click);
    on(c.notePage.Perfoman, &ManualCommands::CommandeZ_M_Click);
    on(c.Frame3.Avance, &ManualCommands::Avance_Click);
    // Counting starts at 1, so entry 0 is left unconnected: with a size of 3, buttons 1 and 2
    // respond. The index is captured by value because the loop variable is gone when a click
    // comes.
    for (int i = 1; i < static_cast<int>(c.Frame2.perfo.size()); ++i)
        connect(c.Frame2.perfo[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { perfo_Click(i); });
}

void ManualCommands::CommandeX_P_Click() {
    link_.debut_commande();
    axes_.deplacement_X(c_.axe.nb_PasX->text(), true);
    link_.fin_commande();
}

void ManualCommands::CommandeX_M_Click() {
    link_.debut_commande();
    axes_.deplacement_X(c_.axe.nb_PasX->text(), false);
    link_.fin_commande();
}

void ManualCommands::CommandeY_M_Click() {
    // With NbpasY at 1 the frame asks for nb_PasY motor steps, not punch steps.
    link_.debut_commande();
    axes_.deplacement_Y_a_la_main(c_.axe.nb_PasY->text(), QStringLiteral("1"));
    link_.fin_commande();
}

void ManualCommands::OrigineX_M_Click() {
    link_.debut_commande();
    axes_.recherche_origine();
    link_.fin_commande();
}

void ManualCommands::CommandeZ_M_Click() {
    link_.debut_commande();
    axes_.cycle_poincon();
    link_.fin_commande();
}

// The same handler starts and stops the advance. The second click arrives while the first call is
// waiting in its loop: the nested call clears the flag, restores the texts, skips the loop and
// returns, after which the outer loop ends and closes the command in its turn.
void ManualCommands::Avance_Click() {
    QPushButton* avance = c_.Frame3.Avance;
    axes_.operationManuelle(true);
    AvanceContinue = !AvanceContinue;
    if (!AvanceContinue) {
        // The saved text must be put back before the tooltip that holds it is emptied.
        messages_.service(messages_.serviceTip());
        messages_.setServiceTip(QString());
        avance->setText("Avance");
    } else {
        // The service message waits in the tooltip while the advance runs.
        messages_.setServiceTip(messages_.serviceText());
        messages_.service("Avance en continu du carton");
        avance->setText("Stop");
    }
    // The flag has just been toggled, so this announces true on the starting click and false on
    // the stopping one.
    emit progress_.manualOperation(AvanceContinue);
    link_.debut_commande();
    // The distance is fixed for the whole advance and stays in the box afterwards, whereas NbpasY
    // is read again for every move, so a change there applies from the next one.
    const QString pas = QStringLiteral("200");
    c_.axe.nb_PasY->setText(pas);
    // Each move waits for its reply, so the stop click runs inside this loop. A machine that is
    // gone stops the advance.
    while (AvanceContinue && link_.isOpen())
        axes_.deplacement_Y_a_la_main(pas, c_.Frame4.NbpasY->text());
    // Still true only when the loop ended because the link closed. After a stop click the nested
    // call has already reset the button and told the progress.
    if (AvanceContinue) {
        AvanceContinue = false;
        messages_.setServiceTip(QString());
        avance->setText("Avance");
        emit progress_.manualOperation(false);
    }
    link_.fin_commande();
    axes_.operationManuelle(false);
}

void ManualCommands::RAZ_Click() {
    // Done ahead of the test below, so the axes are released even during a punching run; the
    // counters, the fault line and the cancellation are left alone in that case.
    etat_.axesLibres();
    if (v_.PerforationEnCours) return;
    axes_.mise_a_zero_compteurs();
    messages_.fault(QString());
    axes_.demandeAnnulation();
    axes_.annuleRecalage();
    // The resets above are local and take place without a machine; only the cancel frame and the
    // short pause after it need an open link.
    if (link_.isOpen()) {
        link_.envoi_trame("ZX");
        QCoreApplication::processEvents();
        attente_ms(kPauseApresAnnulationMs);
    }
}

void ManualCommands::affiche_note(int i) {
    const auto at = static_cast<std::size_t>(i);
    c_.Frame3.Frame6->affiche_note->setText(QString::fromStdString(
        config::note_name_for(notes_.nom_note(), c_.Frame2.Note[at]->text().toStdString())));
}

// The index selects the same row in Note and Position and is not checked here, so the caller must
// pass a valid one.
void ManualCommands::perfo_Click(int i) {
    const auto at = static_cast<std::size_t>(i);
    // Kept in a variable so that opening and closing the command always match, even if the page is
    // shown or hidden while events are processed. With the page hidden no command is opened, and a
    // calling run keeps its own.
    const bool pageNotes = !c_.Frame2.isHidden();
    if (pageNotes) link_.debut_commande();
    affiche_note(i);
    // Lets the note name appear before the move, which waits for the machine. The activation is
    // read afterwards and so takes in any change made meanwhile.
    QCoreApplication::processEvents();
    // When manual commands are not allowed, the click shows the note's name and moves nothing.
    if (etat_.activation().commandes_manuelles) {
        const run::XMove m = run::deplacement_note(c_.Frame2.Position[at]->text().toStdString(),
                                                   c_.axe.LabelX->text().toStdString());
        const QString nb_PasX = QString::fromStdString(m.nb_PasX);
        // The computed distance replaces what the operator had typed, so a later X jog repeats it
        // unless the box is changed.
        c_.axe.nb_PasX->setText(nb_PasX);
        axes_.deplacement_X(nb_PasX, m.SensX);
    }
    if (pageNotes) link_.fin_commande();
}

} // namespace grivo
