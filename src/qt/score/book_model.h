#pragma once
// The book as the window knows it, for the book view and the run's follow-up: the geometry of
// the plan in List3 with the settings of the fields (made again only when the plan or a
// setting it depends on changed, and only when someone asks for it), the bounds of the run,
// the holes punched so far and the head's position, all followed from RunProgress.

#include "book/book_painter.h"
#include "config/note_names.h"
#include "score/book_geometry.h"

#include <QObject>
#include <QPointF>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace grivo {

class PerforationPanel;
class RunProgress;
class ScoreImport;
class SettingsFields;
struct SharedValues;

class BookModel : public QObject {
    Q_OBJECT
public:
    BookModel(SettingsFields& fields, ScoreImport& scoreImport, PerforationPanel& Frame3,
              SharedValues& v, RunProgress& progress, const config::NoteNames& nom_note,
              QObject* parent = nullptr);

    // Made again first when something it depends on changed.
    const score::BookGeometry& geometrie();
    const config::NoteNames& nomNote() const { return nom_note_; }
    QString titre() const; // the name of the MIDI file, "" before any conversion
    bool planVide() const;

    // The bounds of the run under way, or those the run would take from the bound boxes.
    std::optional<std::pair<double, double>> bornes();
    QString refusBornes() const { return refusBornes_; } // why the boxes give no bounds
    // The run's state for drawing: punched holes, bounds, head.
    BookRunState etat();
    const std::vector<unsigned char>& perfores() const { return perfores_; }
    long nbPerfores() const { return nbPerfores_; }
    std::optional<QPointF> tete() const { return tete_; }
    bool perforationEnCours() const { return enCours_; }

signals:
    void aChange();                      // geometry or bounds to be drawn again
    void trouPerfore(std::size_t index); // a punch of the geometry was made
    void teteDeplacee(QPointF head);     // compteur_X, compteur_Y

private:
    void changement();
    void marquer(int track, long step);

    SettingsFields& fields_;
    ScoreImport& scoreImport_;
    PerforationPanel& frame3_;
    SharedValues& v_;
    const config::NoteNames& nom_note_;
    QTimer* retard_ = nullptr; // gathers the changes of a parameter file load
    score::BookGeometry g_;
    bool aJour_ = false;
    QString refusBornes_;
    std::optional<std::pair<double, double>> bornesRun_;
    bool enCours_ = false;
    std::vector<std::pair<int, long>> historique_; // punches of the run, to survive a rebuild
    std::vector<unsigned char> perfores_;
    long nbPerfores_ = 0;
    std::optional<QPointF> tete_;
};

} // namespace grivo
