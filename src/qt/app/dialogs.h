#pragma once
// Message boxes, the input box and the file dialogs, behind one small interface so that tests
// and automation answer them without a person.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

class QWidget;

namespace grivo {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message box with one OK button.
    virtual void message(QWidget* parent, const QString& text, const QString& title = {}) = 0;
    // A Yes/No box; `defaultYes` chooses the default button. True for Yes.
    virtual bool yesNo(QWidget* parent, const QString& text, bool defaultYes) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> input(QWidget* parent, const QString& prompt,
                                         const QString& defaultAnswer) = 0;
    // Open dialog; `filter` in the "Label (*.x)|*.x|..." form. Empty list when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& initialPath,
                                  const QString& filter, bool multiple) = 0;
    // Save dialog with the overwrite prompt; nullopt when cancelled.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& initialPath,
                                            const QString& filter) = 0;
};

// "Fichiers (*.set)|*.set|Tous (*.*)|*.*|" -> "Fichiers (*.set);;Tous (*.*)".
QString qtFilter(const QString& pipeFilter);

// The real dialogs of Qt.
class QtDialogs final : public Dialogs {
public:
    void message(QWidget* parent, const QString& text, const QString& title) override;
    bool yesNo(QWidget* parent, const QString& text, bool defaultYes) override;
    std::optional<QString> input(QWidget* parent, const QString& prompt,
                                 const QString& defaultAnswer) override;
    QStringList openFiles(QWidget* parent, const QString& initialPath, const QString& filter,
                          bool multiple) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& initialPath,
                                    const QString& filter) override;
};

// Answers queued in advance; every question is recorded. With no queued answer a Yes/No box
// answers No, an input box and the file dialogs are cancelled.
class ScriptedDialogs final : public Dialogs {
public:
    std::deque<bool> yesNoAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QStringList> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;

    QStringList messages;   // texts of the message boxes shown, in order
    QStringList questions;  // texts of Yes/No and input boxes, in order
    QStringList filters;    // filters of the file dialogs, in order
    QStringList initialPaths;

    void message(QWidget* parent, const QString& text, const QString& title) override;
    bool yesNo(QWidget* parent, const QString& text, bool defaultYes) override;
    std::optional<QString> input(QWidget* parent, const QString& prompt,
                                 const QString& defaultAnswer) override;
    QStringList openFiles(QWidget* parent, const QString& initialPath, const QString& filter,
                          bool multiple) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& initialPath,
                                    const QString& filter) override;
};

} // namespace grivo
