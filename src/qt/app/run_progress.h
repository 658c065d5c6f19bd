#pragma once
// What the machine is doing, told as it happens by the punching run, the manual commands and
// the calibrations, for whoever follows it without taking part (the book view, the time left,
// the message journal, desktop notifications, the sleep inhibitor). Emitting changes nothing
// in the machine's work; listeners must not wait in nested event loops.

#include <QObject>
#include <QString>

namespace grivo {

class RunProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // A run starts on the book of `fichier_midi` (its index in the sequence and the number of
    // files left, the current one included), between punch steps `startStep` and `endStep`.
    void runStarted(const QString& fichier_midi, int index_fichier, int fichiers_restants,
                    long startStep, long endStep);
    // One punch stroke of the run over track `track` (1..63) at punch step `step`; `simulated`
    // when no punch frame was sent (simulation mode).
    void holePunched(int track, long step, bool simulated);
    // The head (compteur_X, X motor steps) or the cardboard (compteur_Y, punch steps) moved.
    void headMoved(int compteur_X, long compteur_Y);
    // The run waits in its pause loop: the operator's "Pause" or a fault stop (`fault` true,
    // with its message).
    void runPaused(bool fault, const QString& message);
    void runResumed();
    // The list was walked to its end ("Perforation terminée"), or the start was refused.
    void runEnded(bool completed, const QString& message);
    // A calibration or the continuous advance runs, or no longer.
    void manualOperation(bool running);
};

} // namespace grivo
