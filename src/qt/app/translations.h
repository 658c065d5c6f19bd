#pragma once
// Qt's own texts (file dialogs, their overwrite question, the buttons of message boxes) in
// French, like the rest of the window.

class QObject;

namespace grivo {

// Installs Qt's French translations (Debian qt6-translations-l10n) in the application. False
// when they are not installed: Qt's texts then stay in English.
bool traductions_francaises(QObject* owner);

// Dates and sizes shown by Qt's own file dialogs in French: they follow the environment's
// LC_TIME (LC_ALL over it), which is set so before the application is made. The other
// categories keep the operator's choice (numbers keep the operator's decimal separator).
void dates_en_francais();

} // namespace grivo
