#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace grivo {

bool traductions_francaises(QObject* owner) {
    // French whatever the locale says: every text of the program is French.
    auto* qt = new QTranslator(owner);
    if (!qt->load(QLocale(QLocale::French), "qtbase", "_",
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

} // namespace grivo
