#pragma once
// A label that tells when its caption changes (QLabel has no such signal). Displays that
// follow a counter connect to captionChanged; write the caption through this class's setText.

#include <QLabel>

namespace grivo {

class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // Sets the caption and emits captionChanged when it differs from the current one.
    void setText(const QString& text);

signals:
    void captionChanged(const QString& text);
};

} // namespace grivo
