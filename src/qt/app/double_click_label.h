#pragma once
// A label that tells when the operator double-clicks it (the punch list's count opens the
// book view).

#include <QLabel>

namespace grivo {

class DoubleClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

} // namespace grivo
