#pragma once
// A list of files that tells when the operator chooses one: a click on a file (also on the
// file already current) or a move of the current row with the keyboard. Focus, activation of
// the window and changes made by the program choose nothing.

#include <QListWidget>

namespace grivo {

class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

signals:
    void fileChosen();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace grivo
