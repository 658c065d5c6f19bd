#include "window/captures.h"

#include "app/form3.h"
#include "app/menus.h"
#include "config/axis_settings_panels.h"
#include "window/form1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

namespace grivo {

namespace {
bool capture(QWidget* w, const QDir& dir, const char* name) {
    QCoreApplication::processEvents();
    const QString path = dir.filePath(QString::fromUtf8(name));
    const bool ok = w->grab().save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "grivo: capture" : "grivo: capture impossible :",
                 path.toLocal8Bit().constData());
    return ok;
}
} // namespace

int captures_ecran(Form1& f, const QString& folder) {
    QDir dir(folder);
    if (!dir.mkpath(".")) return 1;
    f.show();
    bool ok = true;
    f.menus->fenetre_perforation->trigger();
    ok &= capture(&f, dir, "perforation.png");
    f.menus->fenetre_moteurs->trigger();
    ok &= capture(&f, dir, "moteurs.png");
    f.menus->fenetre_notes->trigger();
    ok &= capture(&f, dir, "notes.png");
    f.menus->fenetre_moteurs->trigger();
    f.Frame8->Def_ponts->click();
    f.Calc_ponts->Calculer_ponts_Y->click(); // the solutions of the current settings
    if (f.Calc_ponts->isHidden())
        std::fprintf(stderr, "grivo: le calcul des ponts ne s'ouvre pas\n");
    ok &= capture(&f, dir, "ponts.png");
    f.menus->apropos->trigger();
    ok &= capture(f.form3(), dir, "apropos.png");
    return ok ? 0 : 1;
}

} // namespace grivo
