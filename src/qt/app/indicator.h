#pragma once
// A small filled circle whose colour shows a state (connection, sensors).

#include <QColor>
#include <QWidget>

namespace grivo {

class Indicator : public QWidget {
    Q_OBJECT
public:
    // Starts in the button-face colour of the palette: "nothing to show".
    explicit Indicator(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& c);
    // Back to the button-face colour.
    void clearColor();

    QSize sizeHint() const override { return {14, 14}; }
    QSize minimumSizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

} // namespace grivo
