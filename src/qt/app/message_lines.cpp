/*
 * Writes each text to its widget, then signals it, so a receiver reading the line back finds the
 * new text. Repeated and empty texts are signalled too; filtering is left to the receivers.
 */
#include "app/message_lines.h"

#include <QLabel>
#include <QLineEdit>

namespace grivo {

MessageLines::MessageLines(QLineEdit& Label_defautP, QLabel& Label_defaut, QObject* parent)
    : QObject(parent), service_(Label_defautP), fault_(Label_defaut) {}

void MessageLines::service(const QString& text) {
    service_.setText(text);
    emit serviceWritten(text);
}

void MessageLines::fault(const QString& text) {
    fault_.setText(text);
    emit faultWritten(text);
}

QString MessageLines::serviceText() const {
    return service_.text();
}

QString MessageLines::faultText() const {
    return fault_.text();
}

void MessageLines::setServiceTip(const QString& tip) {
    service_.setToolTip(tip);
}

QString MessageLines::serviceTip() const {
    return service_.toolTip();
}

} // namespace grivo
