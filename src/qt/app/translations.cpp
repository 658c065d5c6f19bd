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

void dates_en_francais() {
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        // LC_ALL would override LC_TIME: its value goes to each category instead.
        qunsetenv("LC_ALL");
        for (const char* c : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES",
                              "LC_PAPER", "LC_MEASUREMENT"})
            qputenv(c, all);
    }
    qputenv("LC_TIME", "fr_FR.UTF-8");
}

} // namespace grivo
