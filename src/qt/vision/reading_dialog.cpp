/*
 * Lets the operator turn the scanned images of a book into a MIDI book file. lire() copies the
 * image paths, the instrument's fields and the chosen start into a worker on the thread pool;
 * finDeLecture() takes the result back on the dialog's thread, fills the lists and shows the first
 * image through montrer(). enregistrerEtOuvrir() then builds the file from the result and the
 * fields kept with it. enCours_ keeps two readings from overlapping, and the atomic stop_ is how
 * the dialog asks the worker to end early.
 */
#include "vision/reading_dialog.h"

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/files.h"
#include "app/setting_widgets.h"
#include "config/parameter_fields.h"
#include "config/set_file.h"
#include "score/score_import.h"
#include "vision/reading_preview.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>

namespace grivo {

namespace {

using Champs = std::map<std::string, std::string, std::less<>>;

// The returned function keeps a reference to `champs`, so the map must outlive it. A name missing
// from the map falls back to the field's default text, which is how a parameter file that omits
// fields still gets an answer for them.
score::FieldText texte_de(const Champs& champs) {
    return [&champs](std::string_view name) {
        const auto it = champs.find(name);
        return it != champs.end() ? it->second : config::default_field_text(name);
    };
}

QString en_texte(const std::string& s) {
    return QString::fromStdString(s);
}

std::string chemin(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The longest side of the preview, in pixels: a fold of 300 mm in one or two screens.
constexpr int kApercuMax = 1000;

} // namespace

ReadingDialog::ReadingDialog(Services services, QWidget* parent)
    : QDialog(parent), s_(std::move(services)) {
    setObjectName("LectureCarton");
    setWindowTitle("Lire un carton numérisé");
    auto* g = new QGridLayout(this);
    g->addWidget(make_label("Images, dans l'ordre du carton", this), 0, 0, 1, 2);
    Liste_images = new QListWidget(this);
    Liste_images->setObjectName("Liste_images");
    Liste_images->setMaximumHeight(110);
    g->addWidget(Liste_images, 1, 0, 3, 2);
    Ajouter_images = make_button("Ajouter_images", "Images...", this);
    Ajouter_dossier = make_button("Ajouter_dossier", "Dossier...", this);
    Vider_images = make_button("Vider_images", "Vider", this);
    g->addWidget(Ajouter_images, 1, 2);
    g->addWidget(Ajouter_dossier, 2, 2);
    g->addWidget(Vider_images, 3, 2);

    g->addWidget(make_label("Paramètres", this), 4, 0);
    Parametres_lecture = make_label(QString(), this, "Parametres_lecture");
    g->addWidget(Parametres_lecture, 4, 1);
    Choisir_parametres = make_button("Choisir_parametres", "Paramètres...", this);
    g->addWidget(Choisir_parametres, 4, 2);
    g->addWidget(make_label("Début du carton", this), 5, 0);
    Sens_lecture = new QComboBox(this);
    Sens_lecture->setObjectName("Sens_lecture");
    Sens_lecture->addItems(
        {"en haut de l'image", "en bas de l'image", "à gauche de l'image", "à droite de l'image"});
    g->addWidget(Sens_lecture, 5, 1);

    Lire = make_button("Lire", "Lire", this);
    Progression_lecture = new QProgressBar(this);
    Progression_lecture->setObjectName("Progression_lecture");
    Progression_lecture->setFormat("%v / %m");
    Progression_lecture->setValue(0);
    Annuler_lecture = make_button("Annuler_lecture", "Annuler", this);
    Annuler_lecture->setEnabled(false);
    g->addWidget(Lire, 6, 0);
    g->addWidget(Progression_lecture, 6, 1);
    g->addWidget(Annuler_lecture, 6, 2);

    Resultat_lecture = make_label(QString(), this, "Resultat_lecture");
    Resultat_lecture->setWordWrap(true);
    g->addWidget(Resultat_lecture, 7, 0, 1, 3);
    g->addWidget(make_label("Image", this), 8, 0);
    Image_apercu = new QComboBox(this);
    Image_apercu->setObjectName("Image_apercu");
    g->addWidget(Image_apercu, 8, 1);
    Apercu_lecture = make_label(QString(), this, "Apercu_lecture");
    Apercu_lecture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    defilement_ = new QScrollArea(this);
    defilement_->setWidget(Apercu_lecture);
    defilement_->setWidgetResizable(false);
    defilement_->setMinimumSize(420, 360);
    g->addWidget(defilement_, 9, 0, 1, 2);
    auto* douteux = new QGridLayout;
    douteux->addWidget(make_label("Trous douteux", this), 0, 0);
    Liste_douteux = new QListWidget(this);
    Liste_douteux->setObjectName("Liste_douteux");
    Liste_douteux->setMinimumWidth(340);
    douteux->addWidget(Liste_douteux, 1, 0);
    g->addLayout(douteux, 9, 2);
    g->setRowStretch(9, 1);
    g->setColumnStretch(1, 1);
    Ouvrir_carton = make_button("Ouvrir_carton", "Enregistrer et ouvrir...", this);
    Ouvrir_carton->setEnabled(false);
    auto* fermer = make_button("Fermer_lecture", "Fermer", this);
    g->addWidget(Ouvrir_carton, 10, 1, Qt::AlignRight);
    g->addWidget(fermer, 10, 2);

    watcher_ = new QFutureWatcher<vision::SeriesReading>(this);
    connect(watcher_, &QFutureWatcherBase::finished, this, &ReadingDialog::finDeLecture);
    connect(Ajouter_images, &QPushButton::clicked, this, &ReadingDialog::ajouterImages);
    connect(Ajouter_dossier, &QPushButton::clicked, this, &ReadingDialog::ajouterDossier);
    connect(Vider_images, &QPushButton::clicked, Liste_images, &QListWidget::clear);
    connect(Choisir_parametres, &QPushButton::clicked, this, &ReadingDialog::choisirParametres);
    connect(Lire, &QPushButton::clicked, this, &ReadingDialog::lire);
    connect(Annuler_lecture, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(Ouvrir_carton, &QPushButton::clicked, this, &ReadingDialog::enregistrerEtOuvrir);
    connect(fermer, &QPushButton::clicked, this, &QDialog::close);
    // activated comes from the operator's choice and not from setCurrentIndex, so montrer can move
    // this box without being called again.
    connect(Image_apercu, &QComboBox::activated, this, [this](int k) { montrer(k, -1); });
    // Clearing the list reports row -1, which the bounds test drops. Otherwise the row is the
    // hole's index in book.doubtful, and the hole's own image is shown even if another one was on
    // display.
    connect(Liste_douteux, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!lecture_ || row < 0 || row >= static_cast<int>(lecture_->book.doubtful.size())) return;
        montrer(lecture_->book.doubtful[static_cast<std::size_t>(row)].image, row);
    });
}

ReadingDialog::~ReadingDialog() {
    // A reading under way finishes the images it is reading, then the dialog goes.
    stop_ = true;
    // Cut before the wait, so that finDeLecture is not called on a dialog being destroyed. The
    // wait itself is required: the worker holds `this` and reads stop_ through a pointer.
    watcher_->disconnect(this);
    watcher_->waitForFinished();
}

// Also refreshes the parameter label, which is why choisirParametres ends by calling it. An
// explicit choice wins over the file loaded in the window.
void ReadingDialog::ouvrir() {
    const QString charge = s_.parametres_charges ? s_.parametres_charges() : QString();
    const QString montre = parametres_.isEmpty() ? charge : parametres_;
    Parametres_lecture->setText(montre.isEmpty() ? QStringLiteral("réglages de la fenêtre")
                                                 : QFileInfo(montre).fileName());
    Parametres_lecture->setToolTip(montre);
    show();
    raise();
    activateWindow();
}

void ReadingDialog::ajouterImages() {
    const QString from = Liste_images->count() > 0
                             ? Liste_images->item(Liste_images->count() - 1)->text()
                             : QString();
    for (const QString& f :
         s_.dialogs.openFiles(from,
                              "Images (*.png *.jpg *.jpeg *.tif "
                              "*.tiff)|*.png;*.jpg;*.jpeg;*.tif;*.tiff|Tous (*.*)|*.*|",
                              true))
        Liste_images->addItem(f);
}

void ReadingDialog::ajouterDossier() {
    QString why;
    const vision::ReaderApi* api = s_.lecteur ? s_.lecteur(why) : nullptr;
    if (!api) {
        Resultat_lecture->setText(why);
        return;
    }
    const QString from =
        Liste_images->count() > 0
            ? QFileInfo(Liste_images->item(Liste_images->count() - 1)->text()).path()
            : QString();
    const QString folder = s_.dialogs.openFolder(from);
    if (folder.isEmpty()) return;
    for (const std::string& f : api->images_in_folder(chemin(folder)))
        Liste_images->addItem(QFile::decodeName(f.c_str()));
}

void ReadingDialog::choisirParametres() {
    const QString from =
        parametres_.isEmpty() && s_.parametres_charges ? s_.parametres_charges() : parametres_;
    const QStringList f =
        s_.dialogs.openFiles(from, "Fichiers (*.set)|*.set|Tous (*.*)|*.*|", false);
    if (f.isEmpty()) return;
    const QString charge = s_.parametres_charges ? s_.parametres_charges() : QString();
    // Choosing the file already loaded is stored as an empty path, which makes champsDuFichier
    // take the window's current field texts, including values edited since the load, instead of
    // reading the file again.
    parametres_ = QFileInfo(f.first()).absoluteFilePath() == QFileInfo(charge).absoluteFilePath()
                      ? QString()
                      : f.first();
    ouvrir();
}

// Gathers the field texts by one of two routes, according to parametres_: the window's live fields
// when it is empty, the assignments of the chosen file otherwise. Nullopt comes back only for an
// unreadable file, with the reason in `why`.
std::optional<Champs> ReadingDialog::champsDuFichier(QString& why) {
    Champs out;
    if (parametres_.isEmpty()) {
        for (const config::FieldInfo& info : config::parameter_fields())
            out[info.name] = s_.champs(info.name);
        for (int i = 1; i <= config::kTrackCount; ++i)
            for (const char* array : {"Note(", "Position("}) {
                const std::string name = array + std::to_string(i) + ")";
                out[name] = s_.champs(name);
            }
        return out;
    }
    const config::ParameterFileRead file = config::read_parameter_file(chemin(parametres_));
    if (!file.ok) {
        why = "impossible de lire le fichier de paramètres " + parametres_ + " : " +
              en_texte(file.why);
        return std::nullopt;
    }
    // A field assigned twice in the file keeps its last text; one not assigned is left out and
    // gets its default later in texte_de.
    for (const config::SetAssignment& a : file.set.assignments)
        out[a.field] = a.text;
    return out;
}

// Checks what can fail before touching the previous result: if the module or the parameters are
// unavailable, the earlier reading stays in place and just the message changes.
void ReadingDialog::lire() {
    if (enCours_) return;
    QString why;
    api_ = s_.lecteur ? s_.lecteur(why) : nullptr;
    std::optional<Champs> champs = api_ ? champsDuFichier(why) : std::nullopt;
    if (!api_ || !champs) {
        Resultat_lecture->setText(why);
        return;
    }
    champs_ = std::move(*champs);
    parametresLus_ =
        parametres_.isEmpty() && s_.parametres_charges ? s_.parametres_charges() : parametres_;
    chemins_.clear();
    for (int i = 0; i < Liste_images->count(); ++i)
        chemins_.push_back(chemin(Liste_images->item(i)->text()));
    // The cast relies on the combo box entries standing in the order of vision::Sens: index 2, for
    // instance, is the start at the left of the image.
    const auto sens = static_cast<vision::Sens>(Sens_lecture->currentIndex());
    // Reset before the lists are cleared: clear() can emit currentRowChanged, and its handler must
    // find no reading to show.
    lecture_.reset();
    Liste_douteux->clear();
    Image_apercu->clear();
    Apercu_lecture->clear();
    Ouvrir_carton->setEnabled(false);
    Resultat_lecture->setText("Lecture en cours...");
    // QProgressBar treats a 0 to 0 range as a busy indicator, so an empty image list still gets a
    // maximum of 1.
    Progression_lecture->setRange(0, std::max<int>(1, static_cast<int>(chemins_.size())));
    Progression_lecture->setValue(0);
    // Lowered before the worker starts, otherwise a cancel left from the previous reading would
    // stop this one too.
    stop_ = false;
    enCours_ = true;
    Lire->setEnabled(false);
    Annuler_lecture->setEnabled(true);
    // On a virtual clock, no deadline passes while the images are read.
    travail_ = std::make_unique<ClockWork>(Clock::current());
    // The worker gets its own copies of the table pointer, the paths and the fields, so it does
    // not share those members with the dialog's thread; stop_ is shared, and is atomic for that
    // reason.
    const vision::ReaderApi* api = api_;
    watcher_->setFuture(QtConcurrent::run([this, api, paths = chemins_, champs = champs_, sens] {
        vision::SeriesOptions options;
        options.stop = &stop_;
        // Widgets belong to the dialog's thread, so the report is queued to it; reports still
        // waiting when the dialog is destroyed are dropped by Qt.
        options.progress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, done, total] {
                    Progression_lecture->setRange(0, total);
                    Progression_lecture->setValue(done);
                },
                Qt::QueuedConnection);
        };
        const vision::Instrument in = api->instrument_from(texte_de(champs));
        return api->read_series(paths, in, sens, options);
    }));
}

// Runs after a completed, refused or stopped reading alike, so the controls are restored first. A
// refusal keeps lecture_ set, for lecture() to report, but leaves the lists empty and saving
// disabled.
void ReadingDialog::finDeLecture() {
    travail_.reset();
    enCours_ = false;
    Lire->setEnabled(true);
    Annuler_lecture->setEnabled(false);
    lecture_ = watcher_->result();
    const vision::Reading& book = lecture_->book;
    if (!book.ok()) {
        Resultat_lecture->setText(en_texte(book.refus));
        emit lectureFinie();
        return;
    }
    Progression_lecture->setValue(Progression_lecture->maximum());
    QString text = en_texte(api_->counts_text(book));
    for (const std::string& r : book.remarks)
        text += "\n" + en_texte(r);
    Resultat_lecture->setText(text);
    for (const std::string& n : lecture_->names)
        Image_apercu->addItem(QFile::decodeName(n.c_str()));
    const char separator = decimal_separator();
    // One row per hole, in the order of book.doubtful: the row number serves as the index into it,
    // so sorting or filtering this list would point at the wrong holes.
    for (const vision::DoubtfulHole& d : book.doubtful) {
        const QString line = en_texte(api_->doubtful_line(d, lecture_->names, separator));
        Liste_douteux->addItem(line);
        Liste_douteux->item(Liste_douteux->count() - 1)->setToolTip(line);
    }
    montrer(0, -1);
    Ouvrir_carton->setEnabled(true);
    emit lectureFinie();
}

// Both indices belong to the reading in hand: `image` is checked here against the paths and the
// results, while `douteux` must already be -1 or a valid index of book.doubtful.
void ReadingDialog::montrer(int image, int douteux) {
    if (!lecture_ || image < 0 || image >= static_cast<int>(chemins_.size()) ||
        image >= static_cast<int>(lecture_->images.size()))
        return;
    if (Image_apercu->currentIndex() != image) Image_apercu->setCurrentIndex(image);
    double scale = 1;
    int width = 0, height = 0;
    const std::vector<unsigned char> rows =
        api_->preview(chemins_[static_cast<std::size_t>(image)], kApercuMax, width, height, scale);
    const QImage img = image_apercu(rows, width, height);
    if (img.isNull()) {
        Apercu_lecture->clear();
        return;
    }
    const vision::Reading& own = lecture_->images[static_cast<std::size_t>(image)];
    const QImage shown = apercu_lecture(img, scale, own, lecture_->book, image, douteux);
    Apercu_lecture->setPixmap(QPixmap::fromImage(shown));
    // The scroll area does not resize its widget (setWidgetResizable(false)), so the label must
    // take the picture's size for the scroll bars to cover it.
    Apercu_lecture->resize(shown.size());
    if (douteux >= 0) {
        const vision::DoubtfulHole& d = lecture_->book.doubtful[static_cast<std::size_t>(douteux)];
        // Corners are in the image's own pixels, the label in preview pixels: at a scale of 0.25,
        // a corner at x = 2000 is looked for at 500, with a margin of 120 pixels around it.
        defilement_->ensureVisible(static_cast<int>(d.corners[0].x * scale),
                                   static_cast<int>(d.corners[0].y * scale), 120, 120);
    }
}

void ReadingDialog::enregistrerEtOuvrir() {
    if (!lecture_ || !lecture_->book.ok() || !api_ || chemins_.empty()) return;
    // The proposed name sits beside the first image and drops just the last suffix: scan.01.png
    // gives scan.01-livre.mid.
    const QFileInfo first(QFile::decodeName(chemins_.front().c_str()));
    const QString initial = first.dir().filePath(first.completeBaseName() + "-livre.mid");
    const std::optional<QString> path =
        s_.dialogs.saveFile(initial, "Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|");
    if (!path) return;
    const std::string instrument =
        parametresLus_.isEmpty() ? std::string() : chemin(QFileInfo(parametresLus_).fileName());
    const score::LivreMidi livre =
        api_->book_file_of(lecture_->book, texte_de(champs_), decimal_separator(), instrument);
    if (!livre.ok()) {
        s_.dialogs.message(en_texte(livre.refus));
        return;
    }
    if (!write_file_atomically(chemin(*path), livre.octets)) {
        s_.dialogs.message("Carton lu non enregistré : écriture impossible de " + *path);
        return;
    }
    // While another parameter file is chosen, the book is saved but not opened, because the window
    // still holds a different instrument; the message tells the operator what to load first.
    if (!parametres_.isEmpty()) {
        s_.dialogs.message("Carton lu enregistré pour " + QFileInfo(parametres_).fileName() +
                           " : charger ce fichier de paramètres, puis ouvrir le carton");
        return;
    }
    if (s_.ouvrir && s_.ouvrir(*path)) close();
}

} // namespace grivo
