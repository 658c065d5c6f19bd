#pragma once
// A label the operator can click (the port search starts from the port label).

#include <QLabel>

namespace grivo {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

} // namespace grivo
