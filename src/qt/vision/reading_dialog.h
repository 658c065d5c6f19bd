#pragma once
// "Lire un carton numérisé" (the book view's "Fichier" menu): the images of a book in its
// order (files, or a folder), the parameter file of its instrument (the one loaded, or
// another), where the start of the book lies; the reading on a thread of its own with its
// progress and "Annuler"; then the first image with what was found drawn over it, the counts,
// the doubtful holes with their places, and the book file written and opened as the book in
// hand.

#include "score/conversion.h"
#include "vision/reader_api.h"

#include <QDialog>
#include <QFutureWatcher>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace grivo {

class ClockWork;
class Dialogs;

class ReadingDialog : public QDialog {
    Q_OBJECT
public:
    struct Services {
        Dialogs& dialogs;
        // The texts of the window's fields (the instrument loaded), and the path of the
        // parameter file loaded ("" for none).
        score::FieldText champs;
        std::function<QString()> parametres_charges;
        // Opens the book file written as the book in hand (as the menu opens a MIDI file) and
        // shows the book view; false when it could not be opened.
        std::function<bool(const QString& path)> ouvrir;
        // The reading's table; nullptr (with the reason) when the module cannot be loaded.
        std::function<const vision::ReaderApi*(QString& why)> lecteur;
    };
    ReadingDialog(Services services, QWidget* parent);
    ~ReadingDialog() override;

    QListWidget* Liste_images = nullptr;
    QPushButton* Ajouter_images = nullptr;
    QPushButton* Ajouter_dossier = nullptr;
    QPushButton* Vider_images = nullptr;
    QLabel* Parametres_lecture = nullptr;
    QPushButton* Choisir_parametres = nullptr;
    QComboBox* Sens_lecture = nullptr; // the four places of the start, in the order of vision::Sens
    QPushButton* Lire = nullptr;
    QProgressBar* Progression_lecture = nullptr;
    QPushButton* Annuler_lecture = nullptr;
    QLabel* Resultat_lecture = nullptr;
    QComboBox* Image_apercu = nullptr; // the image of a series shown
    QLabel* Apercu_lecture = nullptr;
    QListWidget* Liste_douteux = nullptr;
    QPushButton* Ouvrir_carton = nullptr;

    // Shows the dialog (its images and choices kept from the last time).
    void ouvrir();
    // The reading in hand is done (or there is none).
    bool enCours() const { return enCours_; }
    const std::optional<vision::SeriesReading>& lecture() const { return lecture_; }

signals:
    // A reading ended: read, refused or stopped.
    void lectureFinie();

private:
    void ajouterImages();
    void ajouterDossier();
    void choisirParametres();
    void lire();
    void finDeLecture();
    void montrer(int image, int douteux);
    void enregistrerEtOuvrir();
    // The fields of the reading: the window's for the parameter file loaded, else the file's.
    std::optional<std::map<std::string, std::string, std::less<>>> champsDuFichier(QString& why);

    Services s_;
    QString parametres_; // "" or the path of another parameter file than the one loaded
    QScrollArea* defilement_ = nullptr;
    QFutureWatcher<vision::SeriesReading>* watcher_ = nullptr;
    std::unique_ptr<ClockWork> travail_;
    std::atomic<bool> stop_{false};
    bool enCours_ = false;
    const vision::ReaderApi* api_ = nullptr;
    std::optional<vision::SeriesReading> lecture_;
    std::vector<std::string> chemins_;                       // of the reading in hand
    std::map<std::string, std::string, std::less<>> champs_; // of the reading in hand
    QString parametresLus_;                                  // the parameter file of the reading
};

} // namespace grivo
