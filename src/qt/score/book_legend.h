#pragma once
// "Aide > Légende" of the book view: each colour and line of the drawing with what it shows.

#include <QDialog>

namespace grivo {

class BookLegend : public QDialog {
    Q_OBJECT
public:
    explicit BookLegend(QWidget* parent);
    // The number of colours it explains.
    int entries() const { return entries_; }

private:
    int entries_ = 0;
};

} // namespace grivo
