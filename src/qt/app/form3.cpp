/*
 * Builds the About window once, as a single column of centred labels, and then only shows it again
 * on request. The layout's order of additions is the order on screen. The window holds references
 * to the message lines and the shared values, so both must outlive it; the hole count is read at
 * the click, not at construction.
 */
#include "app/form3.h"

#include "app/message_lines.h"
#include "app/shared_values.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace grivo {

namespace {
QLabel* line(const QString& text, QWidget* parent, bool wrap = false) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(wrap);
    return l;
}

// Both arguments go in with one arg() call, so a percent sequence in the address, such as "%20",
// is not taken for a placeholder. The caption lands in rich text unescaped: "<" or "&" there would
// act as markup.
QLabel* link(const char* name, const QString& url, const QString& caption, QWidget* parent) {
    auto* l = line(QString("<a href=\"%1\">%2</a>").arg(url, caption), parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setTextFormat(Qt::RichText);
    l->setOpenExternalLinks(true); // the desktop's browser opens the page
    l->setToolTip(url);
    return l;
}
} // namespace

Form3::Form3(QWidget& mainWindow, MessageLines& messages, const SharedValues& values)
    : QWidget(&mainWindow, Qt::Window), messages_(messages), v_(values) {
    setObjectName("Form3");
    setWindowTitle("A propos...");
    QFont small = font();
    small.setPointSize(9);
    setFont(small);

    auto* box = new QVBoxLayout(this);
    box->setSpacing(6);
    QLabel* title =
        line("Logiciel de contrôle d'une perforatrice de cartons d'orgue de barbarie", this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    box->addWidget(title);
    box->addWidget(line("Controle par port USB via une carte arduino", this));
    box->addWidget(line("Grivo version 0.1 pour Linux (Qt 6)", this));
    box->addSpacing(4);
    box->addWidget(line("Ce logiciel est fourni tel quel, sans aucune garantie. Son utilisation "
                        "se fait sous la seule responsabilité de l'utilisateur, qui vérifie "
                        "ses réglages avant de perforer un carton.",
                        this, true));
    box->addSpacing(4);
    box->addWidget(line("Conception de la perforatrice et du logiciel : l'équipe Grivo", this));
    box->addWidget(line("Commande de la machine : carte Arduino Uno, Duemilanove ou Nano", this));
    Label6 = link("Label6", "https://fr.wikipedia.org/wiki/Orgue_de_Barbarie",
                  "L'orgue de Barbarie", this);
    Label7 = link("Label7", "https://www.arduino.cc/", "Les cartes Arduino", this);
    box->addWidget(Label6);
    box->addWidget(Label7);

    nb_trou = new QPushButton(this);
    nb_trou->setObjectName("nb_trou");
    nb_trou->setFixedSize(14, 14);
    // An explicit hide() outlasts the show() of the window, so the button stays out of sight, and
    // takes no room, until its own show() is called.
    nb_trou->hide();
    box->addWidget(nb_trou, 0, Qt::AlignRight);
    connect(nb_trou, &QPushButton::clicked, this, [this] { nb_trou_Click(); });
}

void Form3::nb_trou_Click() {
    messages_.service(QString::number(v_.nb_perforations) +
                      " perforations depuis le début du morceau");
    nb_trou->hide();
}

void Form3::montre() {
    show();
    // show() does nothing for a window already visible, perhaps behind another; these two calls
    // bring it forward.
    raise();
    activateWindow();
}

} // namespace grivo
