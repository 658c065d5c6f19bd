#pragma once
// The About box: what the program is, its version, the terms of use, credits, two web links,
// and the small hidden button that shows the number of holes punched.

#include <QWidget>

class QLabel;
class QPushButton;

namespace grivo {

class MessageLines;
struct SharedValues;

class Form3 : public QWidget {
    Q_OBJECT
public:
    // A window of its own (modeless), child of the main window so that it goes with it.
    Form3(QWidget& mainWindow, MessageLines& messages, const SharedValues& values);

    QLabel* Label6 = nullptr;       // web link
    QLabel* Label7 = nullptr;       // web link
    QPushButton* nb_trou = nullptr; // hidden until a run or a pause shows it

    // Writes the number of holes punched since the start of the piece into the service line
    // and hides the button again.
    void nb_trou_Click();
    // The menu entry "A propos": shown, raised and activated.
    void montre();

private:
    MessageLines& messages_;
    const SharedValues& v_;
};

} // namespace grivo
