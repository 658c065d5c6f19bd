#pragma once
// The warning before punching: "Perforer" on a book whose checks found notes outside the scale,
// notes merged, thin bridges or percussion on the scale's tracks asks first (Yes / No, No by
// default), before anything of the run starts; a delayed start asks when it is chosen, never
// when its time comes. Nobody to answer (a window left to itself): the counts are told on
// standard output and in the journal, and the run goes on. The later files of a sequence ask
// nothing: their counts go to the journal. The page "Perforation" shows the counts of the book
// in hand beside its bounds.

#include <QObject>
#include <functional>

namespace grivo {

class BookModel;
class Dialogs;
class MessageJournal;
class PerforationPanel;
class PunchingRun;
class RunControl;
class ScoreImport;

class PunchWarning : public QObject {
    Q_OBJECT
public:
    // Connects Command11 and the delayed start of `control`.
    PunchWarning(BookModel& model, ScoreImport& score, PunchingRun& run, RunControl& control,
                 PerforationPanel& Frame3, MessageJournal& journal, Dialogs& dialogs,
                 QObject* parent = nullptr);

    // Whether to punch the book in hand: true when it has nothing to warn about, or when the
    // operator says so (or nobody is there to answer).
    bool accord();
    // Asked first: false, no run (an edited book not saved as a book file).
    std::function<bool()> avantPerforation;
    // "Perforer": the run, once agreed.
    void perforer();

private:
    void planMontre();

    BookModel& model_;
    ScoreImport& score_;
    PunchingRun& run_;
    PerforationPanel& frame3_;
    MessageJournal& journal_;
    Dialogs& dialogs_;
};

} // namespace grivo
