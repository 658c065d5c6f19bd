#pragma once
// Qt's own texts (file dialogs, their overwrite question, the buttons of message boxes) in
// French, like the rest of the window.

class QObject;

namespace grivo {

// Installs Qt's French translations (Debian qt6-translations-l10n) in the application. False
// when they are not installed: Qt's texts then stay in English.
bool traductions_francaises(QObject* owner);

} // namespace grivo
