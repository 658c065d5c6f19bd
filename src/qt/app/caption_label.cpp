/*
 * Stores the new caption before emitting, so slots can read it back.
 */
#include "app/caption_label.h"

namespace grivo {

void CaptionLabel::setText(const QString& text) {
    if (text == QLabel::text()) return;
    QLabel::setText(text);
    emit captionChanged(text);
}

} // namespace grivo
