#include "app/dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

namespace grivo {

namespace {

// The folder last used with a filter, kept in the user's configuration (~/.config/grivo).
QString key_of(const QString& filter) {
    return "dossiers/" + QString::number(qHash(filter), 16);
}

// Qt's own file dialog, in French whatever the platform's dialog would speak: it opens in the
// folder of `initialPath` with its file name chosen, or in the folder last used with this
// filter when `initialPath` names no folder.
QStringList file_dialog(QWidget* parent, const QString& initialPath, const QString& filter,
                        QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
    QFileDialog d(parent);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setLocale(QLocale(QLocale::French, QLocale::France));
    d.setAcceptMode(accept);
    d.setFileMode(mode);
    d.setNameFilters(qtFilter(filter).split(";;"));
    QSettings settings("grivo", "grivo");
    const QFileInfo initial(initialPath);
    const bool hasFolder = initialPath.contains('/');
    if (hasFolder) {
        d.setDirectory(initial.isDir() ? initialPath : initial.path());
        if (!initial.isDir()) d.selectFile(initial.fileName());
    } else {
        const QString last = settings.value(key_of(filter)).toString();
        if (!last.isEmpty() && QFileInfo(last).isDir()) d.setDirectory(last);
        if (!initialPath.isEmpty()) d.selectFile(initialPath);
    }
    if (d.exec() != QDialog::Accepted) return {};
    const QStringList chosen = d.selectedFiles();
    if (!chosen.isEmpty()) settings.setValue(key_of(filter), QFileInfo(chosen.first()).path());
    return chosen;
}

} // namespace

QString qtFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split('|', Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2)
        out << parts[i];
    return out.join(";;");
}

void QtDialogs::message(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QStringLiteral("Grivo") : title, text,
                    QMessageBox::Ok, parent_);
    box.exec();
}

bool QtDialogs::yesNo(const QString& text, bool defaultYes) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Grivo"), text,
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& defaultAnswer) {
    bool ok = false;
    QString s = QInputDialog::getText(parent_, QStringLiteral("Grivo"), prompt, QLineEdit::Normal,
                                      defaultAnswer, &ok);
    if (!ok) return std::nullopt;
    return s;
}

std::optional<int> QtDialogs::choice(const QString& text, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Grivo"), text, QMessageBox::NoButton,
                    parent_);
    QList<QAbstractButton*> made;
    for (const QString& b : buttons)
        made << static_cast<QAbstractButton*>(box.addButton(b, QMessageBox::AcceptRole));
    box.exec();
    const qsizetype at = made.indexOf(box.clickedButton());
    if (at < 0) return std::nullopt;
    return static_cast<int>(at);
}

QStringList QtDialogs::openFiles(const QString& initialPath, const QString& filter, bool multiple) {
    const QStringList f =
        file_dialog(parent_, initialPath, filter, QFileDialog::AcceptOpen,
                    multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return multiple || f.isEmpty() ? f : QStringList{f.first()};
}

std::optional<QString> QtDialogs::saveFile(const QString& initialPath, const QString& filter) {
    const QStringList f =
        file_dialog(parent_, initialPath, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
    if (f.isEmpty() || f.first().isEmpty()) return std::nullopt;
    return f.first();
}

void ScriptedDialogs::message(const QString& text, const QString&) {
    messages << text;
}

bool ScriptedDialogs::yesNo(const QString& text, bool) {
    questions << text;
    if (yesNoAnswers.empty()) return false;
    bool a = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString&) {
    questions << prompt;
    if (inputAnswers.empty()) return std::nullopt;
    auto a = inputAnswers.front();
    inputAnswers.pop_front();
    return a;
}

std::optional<int> ScriptedDialogs::choice(const QString& text, const QStringList&) {
    questions << text;
    if (choiceAnswers.empty()) return std::nullopt;
    auto a = choiceAnswers.front();
    choiceAnswers.pop_front();
    return a;
}

QStringList ScriptedDialogs::openFiles(const QString& initialPath, const QString& filter, bool) {
    filters << filter;
    initialPaths << initialPath;
    if (openAnswers.empty()) return {};
    auto a = openAnswers.front();
    openAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::saveFile(const QString& initialPath,
                                                 const QString& filter) {
    filters << filter;
    initialPaths << initialPath;
    if (saveAnswers.empty()) return std::nullopt;
    auto a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

void UnattendedDialogs::message(const QString& text, const QString&) {
    tell_(text);
}

bool UnattendedDialogs::yesNo(const QString& text, bool defaultYes) {
    tell_(text);
    return defaultYes;
}

std::optional<QString> UnattendedDialogs::input(const QString& prompt, const QString&) {
    tell_(prompt);
    return std::nullopt;
}

std::optional<int> UnattendedDialogs::choice(const QString& text, const QStringList&) {
    tell_(text);
    return std::nullopt;
}

QStringList UnattendedDialogs::openFiles(const QString&, const QString&, bool) {
    return {};
}

std::optional<QString> UnattendedDialogs::saveFile(const QString&, const QString&) {
    return std::nullopt;
}

} // namespace grivo
