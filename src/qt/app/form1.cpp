/*
 * Builds the main window and holds what its parts share: the serial link, the timers, the frames,
 * the working paths and run flags in `v`, and the dialogs in use. The constructor works in a fixed
 * order: the frames are built and placed, then startUp fills the paths and the file list, and the
 * subsystems come last, each given the finished window. Every close request goes through
 * closeEvent to the exit sequence, which closes the window itself in turn.
 */
#include "app/form1.h"

#include "app/dialogs.h"
#include "app/documentation.h"
#include "app/exit_sequence.h"
#include "app/form3.h"
#include "app/frame_builders.h"
#include "app/paths.h"
#include "app/twips.h"
#include "config/bridge_planner.h"
#include "config/option_reactions.h"
#include "config/parameter_file.h"
#include "config/track_calculator.h"
#include "link/connection_manager.h"
#include "link/machine_link.h"
#include "link/parameter_upload.h"
#include "score/score_import.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

namespace grivo {

namespace {
// Frame places in twips, written as pixels at 96 DPI (15 twips a pixel). The left part of the
// window is the width of the page "Perforation"; the right-hand column lies beyond it.
constexpr QRect at96(int x, int y, int w, int h) {
    // at96(3, 1, 448, 352) gives 45, 15, 6720, 5280 twips.
    return {x * 15, y * 15, w * 15, h * 15};
}
} // namespace

Form1::Form1(const std::string& programFolder, QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form1");
    setWindowTitle("Grivo");
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    ownDialogs_ = std::make_unique<QtDialogs>();
    dialogs = ownDialogs_.get();
    SComm1 = new MachineLink(this);
    SComm1->setObjectName("SComm1");
    exitSequence = std::make_unique<ExitSequence>(*this);

    buildMenus();
    buildTimers();
    buildPages();
    startUp(programFolder);
    attachSubsystems();
}

Form1::~Form1() = default;

// The caller keeps ownership of `d`, which must live as long as it is in use; null brings back the
// window's own dialogs.
void Form1::setDialogs(Dialogs* d) {
    dialogs = d ? d : ownDialogs_.get();
}

void Form1::buildTimers() {
    // Only the name and interval are set here, so a timer stays idle until something starts it,
    // and it then repeats until stopped.
    auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromUtf8(name));
        t->setInterval(ms);
        return t;
    };
    WD_timer = timer("WD_timer", 1000);
    Timer1 = timer("Timer1", 100);
    Timer2 = timer("Timer2", 30000);
}

void Form1::buildPages() {
    auto* page = new QWidget(this);
    page->setObjectName("pages");
    setCentralWidget(page);
    // The builders come before placeFrames and the hiding below, which both use the frame
    // pointers.
    build_midi_frame(*this, page);
    build_scale_frame(*this, page);
    build_note_tools(*this, page);
    build_axis_settings(*this, page);
    build_machine_frame(*this, page);
    build_manual_frames(*this, page);
    placeFrames();

    // The page "Perforation" before any switch: only "Fichier Midi" in view.
    for (QWidget* w : std::initializer_list<QWidget*>{
             Frame2, Calcul_X, Frame9, Origine_N, Perfoman, Frame4, Frame5, Frame7, Frame8, axe,
             Detecteur, Calibration_axes, Calc_ponts, Frame1})
        w->hide();
    // At 96 DPI this is 454 by 380 pixels: the left part ends at 3 + 448 = 451 and the right-hand
    // column starts at 455, so that column is outside the window at this size.
    resize(twips_to_pixels(this, QSize(6810, 5700)));

    auto* eeprom = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_E), this);
    connect(eeprom, &QShortcut::activated, this, &Form1::utilitaireEepromDemande);
}

// Several places overlap because their frames belong to different pages: Frame3, Frame2, axe and
// Frame1 share the corner (3, 1), and Calc_ponts covers the row of Detecteur and Calibration_axes.
// Whatever switches pages must hide one set before showing another.
void Form1::placeFrames() {
    const std::pair<QWidget*, QRect> places[] = {
        {Frame3, at96(3, 1, 448, 352)},
        {Frame2, at96(3, 1, 448, 416)},
        {axe, at96(3, 1, 300, 252)},
        {Frame4, at96(306, 1, 145, 168)},
        {Frame5, at96(306, 172, 145, 81)},
        {Detecteur, at96(3, 256, 220, 160)},
        {Calibration_axes, at96(226, 256, 225, 160)},
        {Calc_ponts, at96(3, 256, 448, 160)},
        {Frame1, at96(3, 1, 300, 200)},
        // Right-hand column.
        {Calcul_X, at96(455, 1, 108, 172)},
        {Frame9, at96(455, 176, 108, 150)},
        {Origine_N, at96(459, 334, 100, 26)},
        {Perfoman, at96(459, 366, 100, 26)},
        {Frame7, at96(455, 1, 108, 96)},
        {Frame8, at96(455, 100, 108, 80)},
    };
    for (const auto& [w, rect] : places)
        w->setGeometry(twips_to_pixels(this, rect));
}

void Form1::startUp(const std::string& programFolder) {
    const WorkingPaths paths = make_working_paths(programFolder);
    v.chemin_appli = paths.chemin_appli;
    v.chemin_midid = paths.chemin_midid;
    // Reads v.chemin_appli, so it has to follow the assignment above.
    refreshFile1();
    v.PerforationEnCours = false;
    v.OperationManuelleEnCours = false;
    v.DataMode = false;
}

void Form1::attachSubsystems() {
    // subsystem objects
    optionReactions = new OptionReactions(*this);
    parameterUpload = new ParameterUpload(*this);
    connectionManager = new ConnectionManager(*this);
    parameterFile = new ParameterFile(*this);
    scoreImport = new ScoreImport(*this);
    trackCalculator = new TrackCalculator(*this);
    bridgePlanner = new BridgePlanner(*this);
}

void Form1::refreshFile1() {
    // Refreshing is not a choice of the operator: no selection signal, the current file kept.
    const QSignalBlocker quiet(File1);
    // The name is copied because clear() deletes the items. If that file is gone from the folder,
    // the list ends up with no current row.
    const QString current = File1->currentItem() ? File1->currentItem()->text() : QString();
    File1->clear();
    const QDir folder(QString::fromStdString(v.chemin_appli));
    // QDir matches name filters without regard to case by default, so "A.SET" is listed too.
    File1->addItems(folder.entryList({"*.set"}, QDir::Files, QDir::Name | QDir::IgnoreCase));
    const auto same = File1->findItems(current, Qt::MatchExactly);
    if (!current.isEmpty() && !same.isEmpty()) File1->setCurrentItem(same.first());
}

// Must name the same buttons as Disabled_commande; one missing here would stay disabled after a
// manual command.
void Form1::Enabled_commande() {
    for (QPushButton* b : {CommandeX_P, CommandeX_M, CommandeY_M, CommandeZ_M, OrigineX_M})
        b->setEnabled(true);
}

void Form1::Disabled_commande() {
    for (QPushButton* b : {CommandeX_P, CommandeX_M, CommandeY_M, CommandeZ_M, OrigineX_M})
        b->setEnabled(false);
}

void Form1::construction_nom_note() {
    config::build_note_names(nom_note, Check3->isChecked());
}

Form3* Form1::form3() {
    // Made at the first request and reused afterwards, so repeated calls show the same box.
    if (!form3_) form3_ = new Form3(*this);
    return form3_;
}

void Form1::apropos_Click() {
    Form3* about = form3();
    about->show();
    // show() does nothing for a box that is already open, perhaps behind another window; these two
    // calls bring it forward.
    about->raise();
    about->activateWindow();
}

void Form1::affiche_doc_Click() {
    // Failures are not reported: without a program for HTML files nothing happens.
    const QString file = documentation_file(QString::fromStdString(v.chemin_appli),
                                            QCoreApplication::applicationDirPath());
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// On the first request the whole sequence, its 400 ms wait included, runs before the event is
// accepted. The close() made by the sequence comes back here, finds it already started and is
// accepted at once, which ends the recursion.
void Form1::closeEvent(QCloseEvent* e) {
    exitSequence->run(); // does nothing when the sequence itself closes the window
    e->accept();
}

} // namespace grivo
