#pragma once
// The book as the window knows it, for the book view and the run's follow-up: the geometry of
// the plan in List3 with the settings of the fields (made again only when the plan or a
// setting it depends on changed, and only when someone asks for it), its checks (notes merged,
// thin bridges, notes outside the scale, holes on a fold), the bounds of the run, the holes
// punched so far and the head's position, all followed from RunProgress.
//
// A new plan starts clean: nothing punched, no head. The plan of a restored context starts
// punched up to its resume step (the holes before it were made before the context was saved)
// and clean after it. The fold pitch is the instrument's: read from and saved to its side file
// with the parameter file.

#include "book/book_painter.h"
#include "config/note_names.h"
#include "score/book_checks.h"
#include "score/book_file.h"
#include "score/book_geometry.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace grivo {

class ClockTimer;

class MessageJournal;
class ParameterFile;
class PerforationPanel;
class RunProgress;
class ScoreImport;
class SettingsFields;
struct SharedValues;

class BookModel : public QObject {
    Q_OBJECT
public:
    // The services a model follows besides the plan and the run.
    struct Services {
        ParameterFile& parameters; // the side file, loaded and saved with the .set
        MessageJournal& journal;   // the checks of every new plan are noted there
        std::function<std::optional<double>()> pasRestitue; // step of the context restored
    };

    BookModel(SettingsFields& fields, ScoreImport& scoreImport, PerforationPanel& Frame3,
              SharedValues& v, RunProgress& progress, const config::NoteNames& nom_note,
              const Services& services, QObject* parent = nullptr);

    // Made again first when something it depends on changed.
    const score::BookGeometry& geometrie();
    const score::BookChecks& verifications();
    const std::vector<score::TrouSurPli>& trousSurPlis();
    // The checks counted, as the header and the journal say them.
    QString resumeVerifications();
    // Folds every so many mm ("" or 0: none), as typed.
    QString pasPlis() const { return pasPlis_; }
    void setPasPlis(const QString& text);
    // Width along the cardboard of the key that reads it (mm, "" for the default), as typed;
    // the instrument's, kept in its side file as the fold pitch is.
    QString largeurTouche() const { return largeurTouche_; }
    void setLargeurTouche(const QString& text);
    // That width as the sound takes it: the default when empty, never below 0.
    double largeurToucheMm() const;
    // The instrument's drum tracks (General MIDI note -> track index), from its side file.
    const std::map<int, int>& percussion() const { return percussion_; }
    void setPercussion(const std::map<int, int>& carte);
    const config::NoteNames& nomNote() const { return nom_note_; }
    // The parts of the file in hand (their names, for the checks' lines).
    const std::vector<score::PartSummary>& parties() const;
    // The book's name: the MIDI file's name without folder and extension; "carton" before any
    // conversion.
    QString titre() const;
    // The same as the pages and the view show it: a name that is not UTF-8 read as
    // Windows-1252 (app/text_bytes.h).
    QString titreAffiche() const;
    QString fichierMidi() const; // as shown, "" before any conversion
    QString dossierProgramme() const;
    bool planVide() const;
    // The plan shown now comes from an edit of the book (the view stays where it is).
    bool planDUneEdition() const;
    // The book shown as a book file (score/book_file.h): the notes of its plan with the settings
    // and the choices it was made with, the instrument named by its parameter file.
    score::LivreMidi fichierDuLivre() const;

    // The bounds of the run under way, or those the run would take from the bound boxes.
    std::optional<std::pair<double, double>> bornes();
    QString refusBornes() const { return refusBornes_; } // why the boxes give no bounds
    // The run's state for drawing: punched holes, bounds, head.
    BookRunState etat();
    // Punched holes of the geometry: those of the run, and before the resume step of a
    // restored context those made before it was saved.
    const std::vector<unsigned char>& perfores();
    long nbPerfores() const { return nbPerfores_; } // by the run under way (or the last one)
    std::optional<QPointF> tete() const { return tete_; }
    bool perforationEnCours() const { return enCours_; }

signals:
    void aChange();     // geometry or bounds to be drawn again
    void nouveauPlan(); // a plan was loaded: every view of the run starts over
    void pasPlisChange(const QString& text);
    void largeurToucheChange(const QString& text);
    void trouPerfore(std::size_t index); // a punch of the geometry was made
    void teteDeplacee(QPointF head);     // compteur_X, compteur_Y

private:
    void changement();
    void marquer(int track, long step);
    void planCharge();
    void noterVerifications();
    std::optional<double> baseVoulue();
    void remarquer();

    SettingsFields& fields_;
    ScoreImport& scoreImport_;
    PerforationPanel& frame3_;
    SharedValues& v_;
    const config::NoteNames& nom_note_;
    Services services_;
    ClockTimer* retard_ = nullptr; // gathers the changes of a parameter file load
    score::BookGeometry g_;
    score::BookGeometryMemo memo_; // the next picture walks again only what changed
    bool aJour_ = false;
    score::BookChecks checks_;
    std::vector<score::TrouSurPli> surPlis_;
    bool checksAJour_ = false, plisAJour_ = false;
    QString pasPlis_;
    QString largeurTouche_;
    std::map<int, int> percussion_;
    // Punched before the run: every punch before this step (a restored context's).
    std::optional<double> base_;
    bool restitue_ = false; // the plan of a restored context, no run since
    std::optional<double> baseAppliquee_;
    bool marquesAJour_ = false;
    QString refusBornes_;
    std::optional<std::pair<double, double>> bornesRun_;
    bool enCours_ = false;
    std::vector<std::pair<int, long>> historique_; // punches of the run, to survive a rebuild
    std::vector<unsigned char> perfores_;
    long nbPerfores_ = 0;
    std::optional<QPointF> tete_;
};

} // namespace grivo
