#pragma once
// What the whole-window tests click and check, whatever controller is under the window (the
// machine served in process, grivo-sim over a pseudo-terminal, the simulated board): the frames
// of a connection, the lamps of the link, a click in the list of parameter files, the text of a
// stored field.

#include "app/indicator.h"
#include "link/connection_manager.h"
#include "link/machine_link.h"
#include "window_parts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace grivo::test {

// The upload of the design defaults.
inline const QStringList kDefaultUpload{"NUxxxxx", "PX05000", "PY07500", "OX00220",
                                        "IZ00002", "MZ00012", "cpxxxxx"};
// The readiness query a connection asks until the controller answers, before anything else: a
// board restarts when its port is opened, and its bootloader would take the first frames.
inline const QStringList kProbe{"ONxxxxx"};
// The frames of a connection with the design defaults: the query answered, then the upload
// ("Mode rapide" unticked: nothing of our firmware's fast mode).
inline const QStringList kConnection = kProbe + kDefaultUpload;

// The link open and both lamps green, or closed and both red.
inline bool window_connected(Form1& f) {
    return f.SComm1->isOpen() &&
           f.Frame5->Shape1->color() == ConnectionManager::couleurConnecte() &&
           f.Frame3->Frame6->Shape2->color() == ConnectionManager::couleurConnecte();
}
inline bool window_disconnected(Form1& f) {
    return !f.SComm1->isOpen() &&
           f.Frame5->Shape1->color() == ConnectionManager::couleurDeconnecte() &&
           f.Frame3->Frame6->Shape2->color() == ConnectionManager::couleurDeconnecte();
}

// The operator clicks the parameter file `name` in File1 (the list is refreshed first). False
// when the list does not hold it.
inline bool click_file(Form1& f, const QString& name) {
    f.parameterFile->refreshFile1();
    FileList* list = f.Frame3->Frame6->File1;
    const auto items = list->findItems(name, Qt::MatchExactly);
    if (items.isEmpty()) return false;
    if (!f.isVisible()) f.show();
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.first()).center());
    return true;
}

// The text of a stored field of the window ("1"/"0" for options).
inline std::string field_text(Form1& f, const std::string& field) {
    QWidget* w = f.findChild<QWidget*>(QString::fromStdString(field));
    if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked() ? "1" : "0";
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    ADD_FAILURE() << "no field " << field;
    return {};
}

} // namespace grivo::test
