#include "app/dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>
#include <memory>

namespace grivo {

namespace {

// The folder last used with a filter, kept in the user's configuration (~/.config/grivo).
QString key_of(const QString& filter) {
    // The hash turns a filter full of bars, stars and spaces into a short hexadecimal key. It is
    // taken from the text in bar form, so the reading and the writing side must both pass that
    // same string to find the same folder.
    return "dossiers/" + QString::number(qHash(filter), 16);
}

QStringList file_dialog(QWidget* parent, const QString& initialPath, const QString& filter,
                        bool save, bool multiple) {
    // The dialog also has a parent, which would otherwise keep it until the window goes; the
    // unique_ptr deletes it at each return.
    std::unique_ptr<QFileDialog> d(dialogue_fichier(parent, initialPath, filter, save, multiple));
    // A cancelled dialog leaves here, before the remembered folder is touched.
    if (d->exec() != QDialog::Accepted) return {};
    const QStringList chosen = d->selectedFiles();
    if (!chosen.isEmpty())
        QSettings("grivo", "grivo").setValue(key_of(filter), QFileInfo(chosen.first()).path());
    return chosen;
}

// The file list of the dialogs in French whatever the environment's locale: sizes, kinds and
// dates as a French desktop shows them (the model beneath speaks the environment's language).
class FrenchFileList final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the displayed text of columns 1 to 3 is replaced. Names, icons, alignment and other
    // roles come from the model beneath, and so does everything if the source is not a file system
    // model.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy; the file model can only read it once it is mapped to
        // the source.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale fr(QLocale::French, QLocale::France);
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : fr.formattedDataSize(info.size());
        case 2:
            return kind(info);
        case 3:
            return fr.toString(info.lastModified(), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* const kHeads[] = {"Nom", "Taille", "Type", "Modifié le"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(kHeads[section]);
        return QIdentityProxyModel::headerData(section, o, role);
    }

private:
    static QString kind(const QFileInfo& info) {
        if (info.isDir()) return QStringLiteral("Dossier");
        // Lower case first, so "AIR.MID" counts as "mid"; an extension not listed, as in
        // "notes.txt", gives "Fichier TXT".
        const QString ext = info.suffix().toLower();
        if (ext == "mid" || ext == "midi" || ext == "kar") return QStringLiteral("Fichier Midi");
        if (ext == "set") return QStringLiteral("Paramètres de l'instrument");
        if (ext == "sav") return QStringLiteral("Contexte de perforation");
        return ext.isEmpty() ? QStringLiteral("Fichier") : "Fichier " + ext.toUpper();
    }
};

} // namespace

// Qt's own file dialog, in French whatever the platform's dialog would speak: it opens in the
// folder of `initialPath` with its file name chosen, or in the folder last used with this
// filter when `initialPath` names no folder. Its patterns match names in any letter case, and
// its list is wide enough that names, sizes and dates read whole.
QFileDialog* dialogue_fichier(QWidget* parent, const QString& initialPath, const QString& filter,
                              bool save, bool multiple) {
    auto* d = new QFileDialog(parent);
    // The list proxy and the search for the tree view below work on Qt's own widgets, which a
    // native dialog would not have.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setLocale(QLocale(QLocale::French, QLocale::France));
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving wins over `multiple`: the name may then be of a file that does not exist yet.
    d->setFileMode(save       ? QFileDialog::AnyFile
                   : multiple ? QFileDialog::ExistingFiles
                              : QFileDialog::ExistingFile);
    d->setFilter(d->filter() & ~QDir::CaseSensitive);
    d->setNameFilters(qtFilter(filter).split(";;"));
    d->setProxyModel(new FrenchFileList(d));
    d->setViewMode(QFileDialog::Detail);
    d->resize(860, 520);
    // Found by the object name Qt gives its detail list; if there is none, the column widths stay
    // as they are.
    if (auto* view = d->findChild<QTreeView*>("treeView")) {
        view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < view->header()->count(); ++c)
            view->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    const QFileInfo initial(initialPath);
    // The slash decides, not whether the file exists. "/a/b/x.mid" opens /a/b with x.mid chosen,
    // and "/a/b", if it is a folder, opens with nothing chosen. A bare "x.mid" is proposed in the
    // remembered folder.
    if (initialPath.contains('/')) {
        d->setDirectory(initial.isDir() ? initialPath : initial.path());
        if (!initial.isDir()) d->selectFile(initial.fileName());
    } else {
        const QString last = QSettings("grivo", "grivo").value(key_of(filter)).toString();
        // The remembered folder may have been removed or unmounted since, so it is used only while
        // it still exists.
        if (!last.isEmpty() && QFileInfo(last).isDir()) d->setDirectory(last);
        if (!initialPath.isEmpty()) d->selectFile(initialPath);
    }
    return d;
}

// The box is returned unopened. Enter, Escape and closing it all mean No, so a job goes on only
// after a deliberate Yes.
QMessageBox* boite_avertissement(QWidget* parent, const QString& question) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Grivo"), question,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

// Labels sit at even positions and are kept; the patterns between them are dropped, since Qt reads
// the pattern from the label's parentheses. Empty parts are skipped, which absorbs a final bar,
// but an empty pattern in the middle would shift the later pairs.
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
    // Only the Enter key follows `defaultYes`; Escape gives No in either case.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::avertissement(const QString& question, const QString&) {
    std::unique_ptr<QMessageBox> box(boite_avertissement(parent_, question));
    return box->exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& defaultAnswer) {
    bool ok = false;
    QString s = QInputDialog::getText(parent_, QStringLiteral("Grivo"), prompt, QLineEdit::Normal,
                                      defaultAnswer, &ok);
    // `ok` tells an empty text that was accepted, returned as "", from a cancelled box.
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
    // The button clicked is found by its pointer, so two with the same caption stay distinct; one
    // not in the list gives -1, hence no choice.
    const qsizetype at = made.indexOf(box.clickedButton());
    if (at < 0) return std::nullopt;
    return static_cast<int>(at);
}

QStringList QtDialogs::openFiles(const QString& initialPath, const QString& filter, bool multiple) {
    const QStringList f = file_dialog(parent_, initialPath, filter, false, multiple);
    return multiple || f.isEmpty() ? f : QStringList{f.first()};
}

std::optional<QString> QtDialogs::saveFile(const QString& initialPath, const QString& filter) {
    const QStringList f = file_dialog(parent_, initialPath, filter, true, false);
    if (f.isEmpty() || f.first().isEmpty()) return std::nullopt;
    return f.first();
}

QString QtDialogs::openFolder(const QString& initialPath) {
    // This one may be the platform's own dialog, and it neither reads nor stores a remembered
    // folder.
    return QFileDialog::getExistingDirectory(parent_, QString(), initialPath);
}

QString ScriptedDialogs::openFolder(const QString& initialPath) {
    initialPaths << initialPath;
    if (folderAnswers.empty()) return {};
    const QString a = folderAnswers.front();
    folderAnswers.pop_front();
    return a;
}

void ScriptedDialogs::message(const QString& text, const QString&) {
    messages << text;
}

bool ScriptedDialogs::yesNo(const QString& text, bool) {
    // Recorded before the queue is looked at, so a question without an answer still leaves its
    // trace. `defaultYes` is ignored.
    questions << text;
    if (yesNoAnswers.empty()) return false;
    bool a = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return a;
}

bool ScriptedDialogs::avertissement(const QString& question, const QString&) {
    warnings << question;
    if (warningAnswers.empty()) return true;
    const bool a = warningAnswers.front();
    warningAnswers.pop_front();
    return a;
}

std::optional<QString> ScriptedDialogs::input(const QString& prompt, const QString&) {
    questions << prompt;
    if (inputAnswers.empty()) return std::nullopt;
    // A queued nullopt plays a cancelled box: with "3" then nullopt queued, the first call gives
    // "3" and the second cancels.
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
    // Open and save dialogs share these two lists, while openFolder adds to `initialPaths` alone;
    // after a folder question the two no longer match index by index.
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
    // `tell_` must hold a function: calling an empty one throws.
    tell_(text);
}

bool UnattendedDialogs::yesNo(const QString& text, bool defaultYes) {
    tell_(text);
    return defaultYes;
}

bool UnattendedDialogs::avertissement(const QString&, const QString& note) {
    tell_(note);
    return true;
}

std::optional<QString> UnattendedDialogs::input(const QString& prompt, const QString&) {
    tell_(prompt);
    // The proposed answer is not taken as given; the caller sees a cancelled box.
    return std::nullopt;
}

std::optional<int> UnattendedDialogs::choice(const QString& text, const QStringList&) {
    tell_(text);
    return std::nullopt;
}

QStringList UnattendedDialogs::openFiles(const QString&, const QString&, bool) {
    // Cancelled without a word to `tell_`, unlike the boxes above.
    return {};
}

std::optional<QString> UnattendedDialogs::saveFile(const QString&, const QString&) {
    return std::nullopt;
}

} // namespace grivo
