#include "app/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace grivo {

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

QStringList QtDialogs::openFiles(const QString& initialPath, const QString& filter, bool multiple) {
    if (multiple)
        return QFileDialog::getOpenFileNames(parent_, QString(), initialPath, qtFilter(filter));
    QString f = QFileDialog::getOpenFileName(parent_, QString(), initialPath, qtFilter(filter));
    return f.isEmpty() ? QStringList() : QStringList{f};
}

std::optional<QString> QtDialogs::saveFile(const QString& initialPath, const QString& filter) {
    QString f = QFileDialog::getSaveFileName(parent_, QString(), initialPath, qtFilter(filter));
    if (f.isEmpty()) return std::nullopt;
    return f;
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

} // namespace grivo
