/*
 * Builds the main window and wires the program together: it creates the parts, hands them
 * references to those they use, and joins them by signals and callbacks. The constructor runs in a
 * fixed order, clock, dialogs and link first, then timers, panels, subsystems, followers and
 * menus, because later stages use pointers set by earlier ones. Where two parts need each other, a
 * lambda capturing `this` looks the later one up when called. Leaving goes through closeEvent or
 * the quit menu, which both ask about unsaved edits before running the exit sequence.
 */
#include "window/form1.h"

#include "app/clock.h"
#include "app/desktop_notifier.h"
#include "app/dialogs.h"
#include "app/documentation.h"
#include "app/file_list.h"
#include "app/form3.h"
#include "app/journal_window.h"
#include "app/menus.h"
#include "app/message_journal.h"
#include "app/message_lines.h"
#include "app/paths.h"
#include "app/run_progress.h"
#include "app/sleep_inhibitor.h"
#include "config/axis_settings_panels.h"
#include "config/bridge_planner.h"
#include "config/note_tools_panels.h"
#include "config/option_reactions.h"
#include "config/parameter_file.h"
#include "config/scale_panel.h"
#include "config/settings_fields.h"
#include "config/track_calculator.h"
#include "link/connection_manager.h"
#include "link/device_watcher.h"
#include "link/eeprom_utility.h"
#include "link/firmware_upload.h"
#include "link/interface_panel.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"
#include "link/port_names.h"
#include "link/serial_line.h"
#include "manual/calibration.h"
#include "manual/detector_display.h"
#include "manual/fast_mode_tuner.h"
#include "manual/manual_commands.h"
#include "manual/manual_panels.h"
#include "run/axes_panel.h"
#include "run/axis_primitives.h"
#include "run/context_files.h"
#include "run/fast_mode_control.h"
#include "run/punch_warning.h"
#include "run/punching_run.h"
#include "run/run_control.h"
#include "run/run_state_keeper.h"
#include "run/track_board.h"
#include "score/book_listening.h"
#include "score/book_model.h"
#include "score/book_view.h"
#include "score/perforation_panel.h"
#include "score/run_follow.h"
#include "score/score_import.h"
#include "score/tune_choices.h"
#include "vision/reader_module.h"
#include "vision/reading_dialog.h"
#include "window/exit_sequence.h"
#include "window/pages.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QMenuBar>
#include <QShortcut>

namespace grivo {

// Declaring the moves suppresses the implicit copies, so a Platform is handed on with std::move.
Platform::Platform() = default;
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

Form1::Form1(const std::string& programFolder, Platform platform, QWidget* parent)
    : QMainWindow(parent) {
    // The clock first: everything made below waits and times on it.
    clock_ =
        platform.clock ? platform.clock : std::shared_ptr<Clock>(&Clock::reel(), [](Clock*) {});
    // Without a clock from the platform, clock_ points at Clock::reel() with a deleter that does
    // nothing, so dropping the pointer does not destroy an object the window does not own.
    clockInUse_ = std::make_unique<ClockInUse>(clock_);
    // A path given by the platform selects an INI file of its own; otherwise QSettings uses the
    // user's usual storage for grivo.
    preferences_ = platform.preferences
                       ? std::make_unique<QSettings>(*platform.preferences, QSettings::IniFormat)
                       : std::make_unique<QSettings>("grivo", "grivo");
    setObjectName("Form1");
    setWindowTitle("Grivo");
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    qtDialogs_ = std::make_unique<QtDialogs>(this);
    dialogs_ = std::make_unique<DialogsInUse>(*qtDialogs_);
    // The same folder goes to the default serial line and to the device watcher, so both look for
    // ports in one place; the platform's choice wins over the environment.
    const QString ports = platform.portsFolder.value_or(
        QString::fromStdString(link::ports_folder_from_environment()));
    if (!platform.line) platform.line = std::make_unique<SerialLine>(ports);
    // Takes the line out of `platform`; the terminator is still in it and is moved on in
    // attachSubsystems.
    SComm1 = new MachineLink(std::move(platform.line), this);
    SComm1->setObjectName("SComm1");
    devices = new DeviceWatcher(ports, this);

    // Set before the panels and subsystems are built, which receive v, and before the journal,
    // which is given chemin_appli.
    const WorkingPaths paths = make_working_paths(programFolder);
    v.chemin_appli = paths.chemin_appli;
    v.chemin_midid = paths.chemin_midid;

    buildTimers(*clock_);
    buildPanels();
    attachSubsystems(std::move(platform));
    attachFollowers();
    connectMenus();
}

// Member clock_ would be destroyed before ~QObject deletes the child timers, leaving them with a
// dangling clock. findChildren searches recursively, so timers owned further down by the
// subsystems are deleted here as well.
Form1::~Form1() {
    // The window's timers go before its clock is given back.
    for (ClockTimer* t : findChildren<ClockTimer*>())
        delete t;
}

Dialogs& Form1::dialogs() {
    return *dialogs_;
}

// Subsystems are given a reference to the one object behind dialogs_, and this changes what stands
// behind it, so a swap reaches them without rebuilding anything.
void Form1::setDialogs(Dialogs* d) {
    dialogs_->use(d);
}

void Form1::buildTimers(Clock& clock) {
    // Sets the parent, name and interval but issues no start; that is left to the parts that
    // receive the timer.
    auto timer = [this, &clock](const char* name, int ms) {
        auto* t = new ClockTimer(clock, this);
        t->setObjectName(QString::fromUtf8(name));
        t->setInterval(ms);
        return t;
    };
    WD_timer = timer("WD_timer", 1000);
    Timer1 = timer("Timer1", 100);
    Timer2 = timer("Timer2", 30000);
}

// The panels are children of `page`, which the window owns as its central widget, so Qt deletes
// them and the raw pointers need no cleanup.
void Form1::buildPanels() {
    menus = new Menus(menuBar());
    auto* page = new QWidget(this);
    page->setObjectName("pages");
    setCentralWidget(page);
    Frame3 = new PerforationPanel(page);
    Frame2 = new ScalePanel(page);
    Calcul_X = new TrackCalculatorPanel(page);
    Frame9 = new OptionsPanel(page);
    notePage = new NotePageButtons(page);
    Frame4 = new YSettingsPanel(page);
    Frame7 = new XSettingsPanel(page);
    Frame8 = new BridgeSettingPanel(page);
    Calc_ponts = new BridgePlannerPanel(page);
    Frame1 = new SerialAxesPanel(page);
    Frame5 = new InterfacePanel(page);
    axe = new AxesPanel(page);
    Detecteur = new DetectorPanel(page);
    Calibration_axes = new CalibrationPanel(page);
    // Made last because it takes references to the panels above, and to Timer1 from buildTimers.
    pages = new PageSwitcher(*this,
                             {*Frame3, *Frame2, *Calcul_X, *Frame9, *notePage, *Frame4, *Frame5,
                              *Frame7, *axe, *Detecteur, *Calibration_axes, *Frame8, *Calc_ponts,
                              *Frame1},
                             *menus, *Timer1, v);
}

// Order matters throughout: members are dereferenced as the arguments are formed, so a part must
// stand below those named in its constructor call. What may come later is passed as a lambda.
void Form1::attachSubsystems(Platform platform) {
    messages = new MessageLines(*Frame3->Label_defautP, *axe->Label_defaut, this);
    progress = new RunProgress(this);
    fields = std::make_unique<SettingsFields>(*this);
    exitSequence = new ExitSequence(*SComm1, *this, {WD_timer, Timer1, Timer2},
                                    std::move(platform.terminator));

    // The lambda asks for the page when it is called rather than storing it, since the operator
    // may switch pages in between.
    parameterUpload = new ParameterUpload(
        *SComm1,
        {axe->VitesseX, axe->VitesseY, axe->Text_origineX, axe->TempoZ, axe->MaxZ, axe->dcycle_pwm,
         axe->valid_pwm, Detecteur->Check1, axe->Check2},
        [this] { return pages->pageMachineAffichee(); }, this);
    connectionManager = new ConnectionManager(*SComm1, *devices, *Frame5, *Frame3->Frame6->Shape2,
                                              *messages, *parameterUpload, this);
    optionReactions = new OptionReactions(*Frame9, *Calcul_X, *Frame4, *Frame8, dialogs(), this);
    parameterFile = new ParameterFile(*fields, v, *messages, dialogs(),
                                      {Frame3->Frame6->File1, menus->Sauve_param}, *optionReactions,
                                      *connectionManager, *parameterUpload, *SComm1, this);
    // runState is made later, in attachRun, so the callback looks it up when called and answers
    // false while it is still null.
    fastMode = new FastModeControl(*SComm1, *Frame7->Mode_rapide,
                                   {*connectionManager, *parameterUpload, *parameterFile, *messages,
                                    [this] { return runState && runState->enCours(); }},
                                   this);
    trackCalculator = new TrackCalculator(*Calcul_X, *Frame2, *Frame7, *Frame1, v, dialogs(), this);
    bridgePlanner = new BridgePlanner(*Frame8, *Calc_ponts, *Frame4, *pages, dialogs(), this);
    eepromUtility = new EepromUtility(*this, *SComm1, dialogs(), this);
    firmwareUpload =
        new FirmwareUpload({menus->Prog_uno_rev3, menus->Prog_duemilanove, menus->Prog_nano},
                           *SComm1, *connectionManager, *Frame5, *messages, dialogs(), v, this);
    detectorDisplay =
        new DetectorDisplay(*Detecteur, *Calibration_axes, *axe, *Timer1, *SComm1, this);
    scoreImport =
        new ScoreImport(*fields, v, *Frame3, *menus->Ouvre_midi, *messages, dialogs(), this);
    // Comes last because the run's parts take references to subsystems made above.
    attachRun();
}

void Form1::attachRun() {
    // Made before the parts of the run that take references to it; the connections that follow let
    // other parts change its state without holding it.
    runState =
        new RunStateKeeper({*Frame3->Command11, *Frame3->Command12, *Frame3->Avance, *axe,
                            *menus->Ouvre_midi, *menus->Restitue_contexte, *menus->Sauve_contexte,
                            *menus->perfo_retard, *menus->fenetre_moteurs, *menus->fenetre_notes},
                           v, this);
    // What changes the run's state besides the run: the parameter file, the open of a MIDI file,
    // the detector display, the page "Perforation".
    connect(parameterFile, &ParameterFile::charge, runState, &RunStateKeeper::parametresCharges);
    connect(scoreImport, &ScoreImport::ouvertureCommencee, runState,
            &RunStateKeeper::ouvertureCommencee);
    connect(scoreImport, &ScoreImport::ouvertureRefusee, runState,
            &RunStateKeeper::ouvertureRefusee);
    connect(scoreImport, &ScoreImport::planPret, runState, &RunStateKeeper::planMontre);
    connect(detectorDisplay, &DetectorDisplay::affichageChange, runState,
            &RunStateKeeper::detecteurs);
    connect(pages, &PageSwitcher::pagePerforationMontree, runState,
            &RunStateKeeper::pagePerforation);

    trackBoard = new TrackBoard(*Frame2, this);
    // AxisPrimitives and ContextFiles depend on each other. This one is built first and reaches
    // contextFiles through a lambda, which must not be called before contextFiles is assigned
    // below.
    axisPrimitives = new AxisPrimitives(
        *SComm1, v, {*axe, *Frame3->Frame6, *Frame2, *Calcul_X->NBTouches, *Frame7, *WD_timer},
        *messages, *progress, *runState, *parameterUpload,
        [this] { return contextFiles->sauvegarde_contexte(); }, this);
    // A page shown or a parameter file read forgets a pending cancel of the origin search.
    connect(pages, &PageSwitcher::pageMontree, axisPrimitives, &AxisPrimitives::oublieAnnulation);
    connect(parameterFile, &ParameterFile::lectureCommencee, axisPrimitives,
            &AxisPrimitives::oublieAnnulation);
    // The machine's width, for the bound of an origin search, from the instrument's side file.
    connect(parameterFile, &ParameterFile::fichierCharge, axisPrimitives,
            &AxisPrimitives::largeurMachine);
    contextFiles =
        new ContextFiles(v, *fields, *trackBoard, *scoreImport, *parameterFile, *runState,
                         *axisPrimitives, *Frame3, *menus, *messages, dialogs(), this);
    manualCommands = new ManualCommands(*axisPrimitives, *runState, *SComm1, v,
                                        {*axe, *Frame2, *notePage, *Frame4, *Frame3}, *messages,
                                        *optionReactions, *progress, this);
    // Passed as a function so that the about window is created on first use and not along with the
    // run.
    const auto aPropos = [this]() -> Form3& { return *form3(); };
    punchingRun =
        new PunchingRun(v, *fields, {*Frame3, *Frame1, *axe, *Timer2},
                        {*runState, *axisPrimitives, *manualCommands, *trackBoard, *contextFiles,
                         *scoreImport, *SComm1, *messages, *progress, aPropos, *fastMode},
                        this);
    // Takes a reference to punchingRun and shares Timer2 with it, so it has to be built after it.
    runControl = new RunControl(v, {*Frame3, *axe, *menus, *Timer2},
                                {*runState, *punchingRun, *axisPrimitives, *contextFiles,
                                 *scoreImport, *SComm1, *connectionManager, *parameterUpload,
                                 *messages, dialogs(), *progress, aPropos},
                                this);
    calibration =
        new Calibration(*axisPrimitives, *runState, *SComm1, v,
                        {*Calibration_axes, *axe, *Detecteur, *Frame4}, *messages, *progress, this);
    fastModeTuner = new FastModeTuner(
        *SComm1,
        {*menus->Reglage_mode_rapide, *Calibration_axes, *axe, *Detecteur, *Frame7, *Frame4},
        {*axisPrimitives, *runState, *parameterFile, *fastMode, *messages, *progress, dialogs()},
        this);
    // Leaving the program gives up a run that waits in its loops.
    connect(exitSequence, &ExitSequence::sequenceCommencee, punchingRun, &PunchingRun::abandon);
}

// Builds what watches or presents the run and the book. The chain is journal, book model, tune
// choices and listening, then the views, with later links taking references to earlier ones.
void Form1::attachFollowers() {
    journal = new MessageJournal(*messages, *progress, v.chemin_appli, this);
    connect(SComm1, &MachineLink::parasites, journal, &MessageJournal::parasites);
    bookModel = new BookModel(
        *fields, *scoreImport, *Frame3, v, *progress, optionReactions->nom_note(),
        {*parameterFile, *journal, [this] { return contextFiles->pasRestitue(); }}, this);
    tuneChoices =
        new TuneChoices(*scoreImport, *fields, v, *progress, *preferences_, *bookModel, this);
    bookListening = new BookListening(*bookModel, *scoreImport, *preferences_, this);
    avertissement = new PunchWarning(*bookModel, *scoreImport, *punchingRun, *runControl, *Frame3,
                                     *journal, dialogs(), this);
    runFollow = new RunFollow(*progress, *bookModel, *fields, *Frame3, this);
    // Captures `this` so that a file's choices are fetched from tuneChoices when they are asked
    // for, not copied at setup.
    runFollow->choixDuFichier = [this](const std::string& f) { return tuneChoices->retenus(f); };
    Apercu_carton = new BookView(*bookModel, *scoreImport, *runFollow, *bookListening, *tuneChoices,
                                 dialogs(), *preferences_, this);
    // An edited book is kept, or saved, before anything replaces it or punches it.
    scoreImport->avantRemplacement = [this] { return Apercu_carton->confirmerAbandon(); };
    // avertissement is built before the book view, so its way back to the view is added here as a
    // hook, once Apercu_carton exists.
    avertissement->avantPerforation = [this] {
        return Apercu_carton->enregistrerAvantPerforation();
    };
    Suivi_perforation = new SuiviWindow(*runFollow, this);
    Journal = new JournalWindow(*journal, dialogs(), this);
    notifications = new DesktopNotifier(*progress, this);
    veille = new SleepInhibitor(*progress, *journal, this);
    // "Lire un carton numérisé...": the book read opened as the book in hand, in the book view.
    Lecture_carton = new ReadingDialog(
        {dialogs(), [this](std::string_view name) { return fields->text(std::string(name)); },
         [this] { return QFile::decodeName(parameterFile->cheminCharge().c_str()); },
         [this](const QString& path) {
             // The book read replaces the book in hand: its unsaved edits are asked about.
             if (!Apercu_carton->confirmerAbandon()) return false;
             // `lu` decides the answer given to the reading dialog: on false the dialog stays
             // open, on true the book view is shown and the dialog closes itself.
             if (!scoreImport->ouvre_fichier(QFile::encodeName(path).toStdString()).lu)
                 return false;
             Apercu_carton->ouvrir();
             return true;
         },
         module_de_lecture},
        Apercu_carton);
    connect(Apercu_carton->Lire_carton, &QAction::triggered, Lecture_carton,
            &ReadingDialog::ouvrir);
    connect(menus->apercu_carton, &QAction::triggered, Apercu_carton, &BookView::ouvrir);
    connect(Frame3->Label9, &DoubleClickLabel::doubleClicked, Apercu_carton, &BookView::ouvrir);
    connect(menus->suivi_perforation, &QAction::triggered, Suivi_perforation, &SuiviWindow::ouvrir);
    connect(menus->journal_messages, &QAction::triggered, Journal, &JournalWindow::ouvrir);
}

void Form1::connectMenus() {
    // Alt+E: the EEPROM utility, handled by the window before its controls.
    auto* eeprom = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_E), this);
    connect(eeprom, &QShortcut::activated, eepromUtility, &EepromUtility::affichage);
    // The question comes before the sequence. When the sequence then closes the window, started()
    // is true and closeEvent does not ask again.
    connect(menus->quitter, &QAction::triggered, this, [this] {
        if (Apercu_carton->confirmerAbandon()) exitSequence->run();
    });
    connect(menus->affiche_doc, &QAction::triggered, this,
            [this] { affiche_documentation(QString::fromStdString(v.chemin_appli), dialogs()); });
    connect(menus->apropos, &QAction::triggered, this, [this] { form3()->montre(); });
}

// Built on first demand and kept, so later calls return the same window. Other code should go
// through this method, since form3_ may still be null.
Form3* Form1::form3() {
    if (!form3_) form3_ = new Form3(*this, *messages, v);
    return form3_;
}

// Three cases. Edits the operator wants to keep: the event is ignored and the window stays.
// Nothing to keep, or the loss accepted: the sequence starts and the event is accepted. A close
// caused by the running sequence: the test on started() skips the question.
void Form1::closeEvent(QCloseEvent* e) {
    // Unsaved edits of the book: the operator may stay.
    if (!exitSequence->started() && !Apercu_carton->confirmerAbandon()) {
        // A close event starts out accepted, so returning without this would let the window close.
        e->ignore();
        return;
    }
    exitSequence->run(); // does nothing when the sequence itself closes the window
    e->accept();
}

} // namespace grivo
