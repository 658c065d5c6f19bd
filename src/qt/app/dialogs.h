#pragma once
// Message boxes, the input box and the file dialogs, behind one small interface so that tests
// and automation answer them without a person. The dialogs open over the main window.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace grivo {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box with one OK button.
    virtual void message(const QString& text, const QString& title = {}) = 0;
    // A Yes/No box; `defaultYes` chooses the default button. True for Yes.
    virtual bool yesNo(const QString& text, bool defaultYes) = 0;
    // A warning before a job the operator may still call off: a Yes/No box, No by default
    // (`question`). Nobody to answer (a window left to itself): `note` is told and the job goes
    // on. True to go on.
    virtual bool avertissement(const QString& question, const QString& note) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& defaultAnswer) = 0;
    // A question with buttons of its own: the index of the one clicked, nullopt when closed.
    virtual std::optional<int> choice(const QString& text, const QStringList& buttons) = 0;
    // Open dialog; `filter` in the "Label (*.x)|*.x|..." form. Empty list when cancelled.
    virtual QStringList openFiles(const QString& initialPath, const QString& filter,
                                  bool multiple) = 0;
    // Save dialog with the overwrite prompt; nullopt when cancelled.
    virtual std::optional<QString> saveFile(const QString& initialPath, const QString& filter) = 0;
    // A folder chosen from `initialPath`; "" when cancelled (so by default: nobody to ask).
    virtual QString openFolder(const QString& initialPath) { return (void)initialPath, QString(); }
};

// "Fichiers (*.set)|*.set|Tous (*.*)|*.*|" -> "Fichiers (*.set);;Tous (*.*)".
QString qtFilter(const QString& pipeFilter);

// The boxes as Qt's dialogs show them (also taken as pictures for the guide): the warning box,
// and the file dialog set up with `filter`, opening in the folder of `initialPath` (or in the
// folder last used with that filter).
QMessageBox* boite_avertissement(QWidget* parent, const QString& question);
QFileDialog* dialogue_fichier(QWidget* parent, const QString& initialPath, const QString& filter,
                              bool save, bool multiple);

// The real dialogs of Qt, over `parent`.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void message(const QString& text, const QString& title) override;
    bool yesNo(const QString& text, bool defaultYes) override;
    bool avertissement(const QString& question, const QString& note) override;
    std::optional<QString> input(const QString& prompt, const QString& defaultAnswer) override;
    std::optional<int> choice(const QString& text, const QStringList& buttons) override;
    QStringList openFiles(const QString& initialPath, const QString& filter,
                          bool multiple) override;
    std::optional<QString> saveFile(const QString& initialPath, const QString& filter) override;
    QString openFolder(const QString& initialPath) override;

private:
    QWidget* parent_;
};

// Answers queued in advance; every question is recorded. With no queued answer a Yes/No box
// answers No, an input box and the file dialogs are cancelled, and a warning goes on as it does
// with nobody to answer.
class ScriptedDialogs final : public Dialogs {
public:
    std::deque<bool> yesNoAnswers;
    std::deque<bool> warningAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<std::optional<int>> choiceAnswers;
    std::deque<QStringList> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<QString> folderAnswers;

    QStringList messages;  // texts of the message boxes shown, in order
    QStringList questions; // texts of Yes/No, input and choice boxes, in order
    QStringList warnings;  // questions of the warnings, in order
    QStringList filters;   // filters of the file dialogs, in order
    QStringList initialPaths;

    void message(const QString& text, const QString& title) override;
    bool yesNo(const QString& text, bool defaultYes) override;
    bool avertissement(const QString& question, const QString& note) override;
    std::optional<QString> input(const QString& prompt, const QString& defaultAnswer) override;
    std::optional<int> choice(const QString& text, const QStringList& buttons) override;
    QStringList openFiles(const QString& initialPath, const QString& filter,
                          bool multiple) override;
    std::optional<QString> saveFile(const QString& initialPath, const QString& filter) override;
    QString openFolder(const QString& initialPath) override;
};

// The dialogs of a window that nobody watches (no display, or a run left to itself): no box
// opens. A message box's text, a question's and a prompt's go to `tell` (standard output and
// the journal); a Yes/No box takes its default answer, an input box, a choice and the file
// dialogs are cancelled, so that the program goes on to its end. A warning tells its note and
// goes on.
class UnattendedDialogs final : public Dialogs {
public:
    explicit UnattendedDialogs(std::function<void(const QString&)> tell) : tell_(std::move(tell)) {}

    void message(const QString& text, const QString& title) override;
    bool yesNo(const QString& text, bool defaultYes) override;
    bool avertissement(const QString& question, const QString& note) override;
    std::optional<QString> input(const QString& prompt, const QString& defaultAnswer) override;
    std::optional<int> choice(const QString& text, const QStringList& buttons) override;
    QStringList openFiles(const QString& initialPath, const QString& filter,
                          bool multiple) override;
    std::optional<QString> saveFile(const QString& initialPath, const QString& filter) override;

private:
    std::function<void(const QString&)> tell_;
};

// The dialogs in use: Qt's own until another set is put in (tests, automation). Subsystems keep
// a reference to this one, so the set can change after they are made.
class DialogsInUse final : public Dialogs {
public:
    explicit DialogsInUse(Dialogs& initial) : current_(&initial), initial_(&initial) {}
    void use(Dialogs* d) { current_ = d ? d : initial_; }

    void message(const QString& text, const QString& title) override {
        current_->message(text, title);
    }
    bool yesNo(const QString& text, bool defaultYes) override {
        return current_->yesNo(text, defaultYes);
    }
    bool avertissement(const QString& question, const QString& note) override {
        return current_->avertissement(question, note);
    }
    std::optional<QString> input(const QString& prompt, const QString& defaultAnswer) override {
        return current_->input(prompt, defaultAnswer);
    }
    std::optional<int> choice(const QString& text, const QStringList& buttons) override {
        return current_->choice(text, buttons);
    }
    QStringList openFiles(const QString& initialPath, const QString& filter,
                          bool multiple) override {
        return current_->openFiles(initialPath, filter, multiple);
    }
    std::optional<QString> saveFile(const QString& initialPath, const QString& filter) override {
        return current_->saveFile(initialPath, filter);
    }
    QString openFolder(const QString& initialPath) override {
        return current_->openFolder(initialPath);
    }

private:
    Dialogs* current_;
    Dialogs* initial_;
};

} // namespace grivo
