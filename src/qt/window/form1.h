#pragma once
// The main window. It owns the panels (one per frame, each building and owning its widgets),
// the serial link, the timers and the values shared by the subsystems, and composes: each
// subsystem object receives the panels and services it uses in its constructor.

#include "app/shared_values.h"

#include <QMainWindow>
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace grivo {

class ClockTimer;
class AxesPanel;
class AxisPrimitives;
class ContextFiles;
class FastModeControl;
class ByteLine;
class Clock;
class ClockInUse;
class DeviceWatcher;
class BookListening;
class BookModel;
class BookView;
class BridgePlanner;
class BridgePlannerPanel;
class BridgeSettingPanel;
class Calibration;
class FastModeTuner;
class CalibrationPanel;
class ConnectionManager;
class DesktopNotifier;
class DetectorDisplay;
class DetectorPanel;
class Dialogs;
class DialogsInUse;
class EepromUtility;
class ExitSequence;
class FirmwareUpload;
class Form3;
class InterfacePanel;
class JournalWindow;
class MessageJournal;
class MachineLink;
class ManualCommands;
class Menus;
class MessageLines;
class NotePageButtons;
class OptionReactions;
class OptionsPanel;
class PageSwitcher;
class ParameterFile;
class ParameterUpload;
class PerforationPanel;
class RunFollow;
class PunchingRun;
class PunchWarning;
class RunControl;
class RunProgress;
class RunStateKeeper;
class ScalePanel;
class ScoreImport;
class SerialAxesPanel;
class ReadingDialog;
class SettingsFields;
class SleepInhibitor;
class SuiviWindow;
class TrackBoard;
class TrackCalculator;
class TrackCalculatorPanel;
class TuneChoices;
class XSettingsPanel;
class YSettingsPanel;

// What the window takes from the platform instead of assuming it.
struct Platform {
    Platform();
    Platform(Platform&&) noexcept;
    Platform& operator=(Platform&&) noexcept;
    ~Platform();

    // The last step of the exit sequence. `grivo` ends every process of the program there; a
    // window made anywhere else (tests, tools) ends nothing.
    std::function<void()> terminator;
    // Where the simulator offers its ports (GRIVO_PORTS, read once by `grivo`); "" for the
    // system's serial ports. Not given: GRIVO_PORTS as it is when the window is made.
    std::optional<QString> portsFolder;
    // The line to the controller; not given: the serial ports (a test gives an in-process line).
    std::unique_ptr<ByteLine> line;
    // The window's time: its waits and its timers. Not given: the real clock. A test gives a
    // virtual one (app/clock.h), which must outlive the window.
    std::shared_ptr<Clock> clock;
    // The program's preferences (an INI file: the sound's source and preset, the choices
    // remembered for each MIDI file). Not given: ~/.config/grivo/grivo.conf.
    std::optional<QString> preferences;
};

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // Start-up: working paths for `programFolder` (its Temp folder created), File1 listing its
    // parameter files, design defaults, link closed, the page "Perforation" in view.
    explicit Form1(const std::string& programFolder, Platform platform = {},
                   QWidget* parent = nullptr);
    ~Form1() override;

    // ---- Shared state and services ----
    SharedValues v;
    Clock& clock() { return *clock_; } // its waits and timers
    MachineLink* SComm1 = nullptr;
    DeviceWatcher* devices = nullptr; // serial ports coming and going
    ClockTimer* WD_timer = nullptr;   // 1000 ms, punch watchdog
    ClockTimer* Timer1 = nullptr;     // 100 ms, detector poll
    ClockTimer* Timer2 = nullptr;     // 30 s, delayed start
    MessageLines* messages = nullptr;
    RunProgress* progress = nullptr; // what the machine does, for those who follow it
    Dialogs& dialogs();
    void setDialogs(Dialogs* d); // tests answer the dialogs; nullptr puts Qt's back
    Form3* form3();              // the About box, created on first use and kept
    QSettings& preferences() { return *preferences_; }

    // ---- Panels, named after their frames ----
    Menus* menus = nullptr;
    PerforationPanel* Frame3 = nullptr; // page "Perforation", with "Contrôle" (Frame6)
    ScalePanel* Frame2 = nullptr;
    TrackCalculatorPanel* Calcul_X = nullptr;
    OptionsPanel* Frame9 = nullptr;
    NotePageButtons* notePage = nullptr; // "Origine" and "Perforer" of the notes page
    InterfacePanel* Frame5 = nullptr;
    AxesPanel* axe = nullptr;
    YSettingsPanel* Frame4 = nullptr;
    XSettingsPanel* Frame7 = nullptr;
    BridgeSettingPanel* Frame8 = nullptr;
    DetectorPanel* Detecteur = nullptr;
    CalibrationPanel* Calibration_axes = nullptr;
    BridgePlannerPanel* Calc_ponts = nullptr;
    SerialAxesPanel* Frame1 = nullptr; // "Axes (port série)", never shown

    // ---- Subsystems ----
    std::unique_ptr<SettingsFields> fields;
    PageSwitcher* pages = nullptr;
    ExitSequence* exitSequence = nullptr;
    ParameterUpload* parameterUpload = nullptr;
    ConnectionManager* connectionManager = nullptr;
    FastModeControl* fastMode = nullptr; // "Mode rapide"
    OptionReactions* optionReactions = nullptr;
    ParameterFile* parameterFile = nullptr;
    TrackCalculator* trackCalculator = nullptr;
    BridgePlanner* bridgePlanner = nullptr;
    ScoreImport* scoreImport = nullptr;
    EepromUtility* eepromUtility = nullptr;
    FirmwareUpload* firmwareUpload = nullptr;
    DetectorDisplay* detectorDisplay = nullptr;
    TrackBoard* trackBoard = nullptr;   // the track states of the run, shown by Note(j)
    RunStateKeeper* runState = nullptr; // the run's state, and what it enables
    ContextFiles* contextFiles = nullptr;
    AxisPrimitives* axisPrimitives = nullptr;
    ManualCommands* manualCommands = nullptr;
    PunchingRun* punchingRun = nullptr;
    PunchWarning* avertissement = nullptr; // asked before punching a book with defects
    RunControl* runControl = nullptr;
    Calibration* calibration = nullptr;
    FastModeTuner* fastModeTuner = nullptr; // "Réglage du mode rapide"

    // ---- Around the pages: the book, the run's follow-up, the journal ----
    MessageJournal* journal = nullptr;
    BookModel* bookModel = nullptr;
    TuneChoices* tuneChoices = nullptr;     // the transposition and parts of each tune
    BookListening* bookListening = nullptr; // the book's sound
    RunFollow* runFollow = nullptr;
    BookView* Apercu_carton = nullptr;        // "Aperçu du carton"
    ReadingDialog* Lecture_carton = nullptr;  // "Lire un carton numérisé"
    SuiviWindow* Suivi_perforation = nullptr; // "Suivi de la perforation"
    JournalWindow* Journal = nullptr;         // "Journal des messages"
    DesktopNotifier* notifications = nullptr;
    SleepInhibitor* veille = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildTimers(Clock& clock);
    void buildPanels();
    void attachSubsystems(Platform platform);
    void attachFollowers();
    void attachRun();
    void connectMenus();

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<ClockInUse> clockInUse_;
    std::unique_ptr<QSettings> preferences_;
    std::unique_ptr<Dialogs> qtDialogs_;
    std::unique_ptr<DialogsInUse> dialogs_;
    Form3* form3_ = nullptr;
};

} // namespace grivo
