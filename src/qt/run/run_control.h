#pragma once
// Around a punching run: "Pause" / "Continuer" (Command12), the delayed start ("Perforation
// différée...", Timer2), the displays that follow the counters (compteurXY(0..2),
// Long_perforee) and FinModifiee from edits of the end bound. Also offers "Continuer" again
// when the machine comes back after a lost line.
//
// "Continuer" after a machine fault first sends the machine parameters again (a controller that
// restarted has lost them), then asks whether the machine is ready; a "B" is answered by the
// parameters once more and a second question, and only a second "B" keeps the run stopped.

#include <QObject>
#include <functional>

namespace grivo {

class ClockTimer;
class AxesPanel;
class AxisPrimitives;
class ConnectionManager;
class ContextFiles;
class Dialogs;
class Form3;
class MachineLink;
class Menus;
class MessageLines;
class ParameterUpload;
class PerforationPanel;
class PunchingRun;
class RunProgress;
class RunStateKeeper;
class ScoreImport;
struct SharedValues;

class RunControl : public QObject {
    Q_OBJECT
public:
    struct Controls {
        PerforationPanel& Frame3; // Command11, Command12, Avance, bounds, displays
        AxesPanel& axe;           // LabelX, LabelY
        Menus& menus;             // perfo_retard
        ClockTimer& Timer2;       // 30 s
    };
    struct Services {
        RunStateKeeper& etat;
        PunchingRun& run;
        AxisPrimitives& axes;
        ContextFiles& context;
        ScoreImport& score;
        MachineLink& link;
        ConnectionManager& connection;
        ParameterUpload& upload; // the parameters again, for a controller that restarted
        MessageLines& messages;
        Dialogs& dialogs;
        RunProgress& progress;
        std::function<Form3&()> aPropos;
    };

    // Connects Command12, perfo_retard, Timer2, the counters' captions and the end bound.
    RunControl(SharedValues& v, const Controls& c, const Services& s, QObject* parent = nullptr);

    void Command12_Click();
    void perfo_retard_Click();
    void Timer2_Timer();
    void LabelX_Change();
    void LabelY_Change();

    int heure_depart = 0; // seconds since midnight
    // The time of day in seconds since midnight (the system's clock unless a test gives one).
    std::function<int()> horloge;
    // Asked when a delayed start is chosen, before its time is: false schedules nothing. Not
    // given: nothing is asked. The start itself, when its time comes, asks nothing.
    std::function<bool()> avantDepart;

private:
    void pause();
    void reprise();
    void machine_revenue();

    SharedValues& v_;
    Controls c_;
    Services s_;
    bool questionEnCours_ = false; // the readiness query of "Continuer" waits for its reply
};

} // namespace grivo
