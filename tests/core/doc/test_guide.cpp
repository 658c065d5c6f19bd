// The operator's guide share/Grivo.htm: well-formed, self-contained (its pictures in
// share/guide at their own size, no script, no outside resource), and complete about the
// program's messages.
//
// Message coverage reads the program's own sources: every human-language string literal of
// src/core, src/qt, src/main, src/sound and src/vision (adjacent literals joined as the compiler
// joins them) is either
//   - a caption or a tooltip, passed straight to a widget-making call (kCaptionCalls), or held
//     in a file that is a table of captions (kCaptionFiles),
//   - a text that is no message, listed below with its reason (kNotMessages),
//   - or a message, and then each of its fixed parts (the text between its %1 / %s
//     placeholders) appears in the first column of a table class="messages" of the guide.
// A new message therefore fails this test until it is documented, wherever and however it is
// written, and nothing relies on the call sites that show messages staying as they are. A
// listed exception that no longer occurs in the code fails too, and so does a row of the
// message tables that names no text of the program.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = GRIVO_SOURCE_DIR;
const fs::path kGuide = kSource / "share/Grivo.htm";
const fs::path kPictures = kSource / "share/guide";

// Calls whose literal arguments are captions, tooltips or object names; "file:call" holds for
// that file only (the name is too common to hold everywhere).
const std::set<std::string> kCaptionCalls = {"make_button",
                                             "make_label",
                                             "QGroupBox",
                                             "setToolTip",
                                             "addAction",
                                             "addMenu",
                                             "setWindowTitle",
                                             "setObjectName",
                                             "indicator",
                                             "QLabel",
                                             "QPushButton",
                                             "QLineEdit",
                                             "QCheckBox",
                                             "add_setting_row",
                                             "app/form3.cpp:line",
                                             "app/form3.cpp:link",
                                             "app/menus.cpp:entry",
                                             "app/menus.cpp:menu",
                                             "score/run_follow.cpp:row",
                                             "score/book_view.cpp:format",
                                             "score/book_view.cpp:addRow",
                                             "score/book_view.cpp:QMenu",
                                             "score/book_view.cpp:action",
                                             "score/arrangement_dialog.cpp:box",
                                             "score/arrangement_dialog.cpp:QTableWidgetItem"};
// Wrappers that only make a string: the call around them decides.
const std::set<std::string> kWrappers = {"QStringLiteral", "QString",       "fromUtf8",
                                         "string",         "QLatin1String", "q"};
// Files that are tables of captions.
const std::set<std::string> kCaptionFiles = {
    "core/config/parameter_fields.cpp", // the settings: caption, tooltip and default of each
    "core/config/note_names.cpp",       // "Do", "Ré" ...: the names of the notes
    "qt/simline/captures.cpp",          // the picture tool's report to the developer
    "qt/score/sound_presets.cpp",       // "Orgue d'église" ...: the presets of the book's sound
    "qt/score/book_legend.cpp",         // the colours of the book view and what each shows
    "main/cli_help.cpp",                // the help of grivo-cli, shown whole by the program
};

struct NotAMessage {
    const char* text;
    const char* why;
};
const NotAMessage kNotMessages[] = {
    // File dialog filters and formats.
    {"Fichiers (*.set)|*.set|Tous (*.*)|*.*|", "filter of the parameter file dialogs"},
    {"Fichiers (*.sav)|*.sav|Tous (*.*)|*.*|", "filter of the context file dialogs"},
    {"Fichiers Midi (*.mid *.midi *.kar)|*.mid;*.midi;*.kar|Tous (*.*)|*.*|",
     "filter of the MIDI file dialog"},
    {"Fichiers (*.mid)|*.mid|Tous (*.*)|*.*|", "filter of the sound's MIDI export dialog"},
    {"PDF (*.pdf)|*.pdf|Tous (*.*)|*.*|", "filter of the PDF export dialog"},
    {"SVG (*.svg)|*.svg|Tous (*.*)|*.*|", "filter of the SVG export dialog"},
    {"DXF (*.dxf)|*.dxf|Tous (*.*)|*.*|", "filter of the DXF export dialog"},
    {"WAV (*.wav)|*.wav|Tous (*.*)|*.*|", "filter of the WAV export dialog"},
    {"Texte (*.txt)|*.txt|Tous (*.*)|*.*|", "filter of the journal dialog"},
    {"Modifié le", "column heading of the file dialogs"},
    {"Paramètres de l'instrument", "kind of a .set file in the file dialogs"},
    {"Contexte de perforation", "kind of a .sav file in the file dialogs"},
    {"yyyy-MM-dd hh:mm:ss.zzz", "time format of the journal"},
    {"Défaut", "kind column of the journal lines"},
    {"HEAD ##10000", "record of the event listing"},
    {"ENDF 9999999", "record of the event listing"},
    {"##### PASY", "entry of the punch list"},
    {"x89PNG x1a", "signature of a PNG file (its escapes as the reader of sources keeps them)"},
    {"en haut de l'image", "a place of the book's start in \"Lire un carton numérisé\""},
    {"en bas de l'image", "a place of the book's start in \"Lire un carton numérisé\""},
    {"à gauche de l'image", "a place of the book's start in \"Lire un carton numérisé\""},
    {"à droite de l'image", "a place of the book's start in \"Lire un carton numérisé\""},
    {"réglages de la fenêtre", "shown for the parameter file of a reading when none is loaded"},
    {"Images (*.png *.jpg *.jpeg *.tif *.tiff)|*.png;*.jpg;*.jpeg;*.tif;*.tiff|Tous (*.*)|*.*|",
     "filter of the images dialog of a reading"},
    {"no setting field named ", "a fault of the program's own code, never shown"},
    {"usage : grivo-captures --dossier DOSSIER --captures SORTIE",
     "usage of the developer's picture tool"},
    {"-b115200 -D -Uflash:w:", "avrdude options in the upload script"},
    {"-b57600 -D -Uflash:w:", "avrdude options in the upload script"},
    {"-v -pm328p -carduino", "avrdude options in the upload script"},
    {"printf '%s'", "shell command of the upload script (its prompt is a message)"},
    {"&& read -r reponse", "shell command of the upload script"},
    {"DejaVu Sans", "font of the book drawing"},
    {"Carton perforé, échelle 1:1", "description written inside the SVG files"},
    {"Carton de Grivo pour l'instrument ", "text event written inside the book's MIDI file"},
    {"par défaut", "text event written inside the book's MIDI file"},
    {", vitesse ", "text event written inside the book's MIDI file"},
    {" mm/s, choix : ", "text event written inside the book's MIDI file"},
    {"%1 mm", "ruler label of the book drawing"},
    {"pas\nmm", "ruler heading of the book view"},
    {"%1 à %2 mm", "page label of the book drawing"},
    {"<a href=\"%1\">%2</a>", "link of the About box"},
    {"machine simulée COM%1", "device name of the in-process line (tests, pictures)"},
    // Captions written by the program.
    {"Définir", "caption of the button Def_ponts"},
    {"- Définir mini et maxi", "steps printed in the bridge planner"},
    {"- Calculer", "steps printed in the bridge planner"},
    {"- Sélectionner", "steps printed in the bridge planner"},
    {"- Appliquer", "steps printed in the bridge planner"},
    {"Compteur X", "caption of a display of the page Perforation"},
    {"Compteur Y", "caption of a display of the page Perforation"},
    {"Réalignements", "caption of a display of the page Perforation"},
    {"Ecart max", "caption of a display of the page Perforation"},
    {"Vitesse X", "name of the box a calibration sweeps, inside its messages"},
    {"Vitesse Y", "name of the box a calibration sweeps, inside its messages"},
    // The book view's own displays (summary, description of a hole, list of notes).
    {"%1\nLongueur carton : %2 — largeur %3 mm\n%4 trous (%5 ouvertures, %6 ponts)",
     "summary of the book view"},
    {"Aucun fichier Midi", "summary of the book view"},
    {"\nBornes : pas %1 à %2", "summary of the book view"},
    {"Note %1 — piste %2\nPas %3 — temps %4", "description of a hole"},
    {"\nFente du pas %1 au pas %2 (%3 coups)", "description of a hole"},
    {"\nArrêt intermédiaire", "description of a hole"},
    {"\nDéjà perforé", "description of a hole"},
    {"Cliquer sur un trou pour le décrire", "caption of the description of a hole"},
    {"\nVérifications : ", "summary of the book view"},
    {"Hors gamme", "tab of the book view's checks"},
    {"Ponts fins", "tab of the book view's checks"},
    // The windows that fit a tune to the instrument, and the sound's displays.
    {"Fusionnées", "column heading of the transposition table"},
    {"Étendue", "column heading of the list of parts"},
    {"%1 (percussion)", "channel 10 in the list of parts"},
    {"Transposition du carton : %1 demi-tons", "the plan's transposition, under its table"},
    {"Programme %1", "a preset the list of presets does not name"},
    // The arrangement's window and the steps of the book view's undo stack, named in its menu.
    {"Pistes et canaux", "name of a step of the undo stack"},
    {"Sans percussion", "name of a step of the undo stack"},
    {"Transposer les parties", "name of a step of the undo stack"},
    {"Replier les octaves", "name of a step of the undo stack"},
    {"Joindre les unissons", "name of a step of the undo stack"},
    {"Séparer les notes répétées", "name of a step of the undo stack"},
    {"Élargir les ponts", "name of a step of the undo stack"},
    {"Arrangement automatique", "name of a step of the undo stack"},
    {"Annuler : ", "menu entry of the undo stack"},
    {"Ajouter une note", "name of a step of the undo stack"},
    {"Déplacer", "name of a step of the undo stack (with its count of notes)"},
    {"Changer le début de", "name of a step of the undo stack (with its count of notes)"},
    {"Changer la fin de", "name of a step of the undo stack (with its count of notes)"},
    {"Insérer", "name of a step of the undo stack (with its count of steps)"},
    {"Note %1 — piste %2", "description of the note selected"},
    {"%1 notes sélectionnées", "description of the notes selected"},
    {"\nPas %1 à %2 — temps %3", "description of the notes selected"},
    {"Rétablir : ", "menu entry of the undo stack"},
    {"Rétablir", "menu entry of the undo stack"},
    {" — inséparable", "a merged pair the arrangement could not separate, in the list"},
    {"Inséparables", "column heading of the arrangement's table"},
    {"Percussions sur la mélodie", "column heading of the arrangement's table"},
    {"Piste %1, canal %2", "a part in the arrangement's window"},
    {"%1%2 → piste %3", "a drum track in the arrangement's window"},
    {"Transposition du morceau : %1 demi-tons — pont minimum : %2 mm — largeur de touche : %3 "
     "mm — percussion de l'instrument : %4",
     "the values of the arrangement, under its table"},
    {"Écoute : %1", "the time in the piece heard while the sound plays"},
    // Parts of the checks' summary and lines ("Vérifications du carton : ..." is a message).
    {"note fusionnée", "count in the summary of the checks"},
    {"notes fusionnées", "count in the summary of the checks"},
    {"pont trop fin", "count in the summary of the checks"},
    {"ponts trop fins", "count in the summary of the checks"},
    {"note hors gamme", "count in the summary of the checks"},
    {"notes hors gamme", "count in the summary of the checks"},
    {"trou sur un pli", "count in the summary of the checks"},
    {"trous sur un pli", "count in the summary of the checks"},
    {"aucun défaut", "summary of the checks when there is nothing to say"},
    {"inséparables", "count in the summary of the checks"},
    {"percussion sur la mélodie", "count in the summary of the checks"},
    {", piste ", "track of a line of the checks"},
    {", pistes ", "tracks of a line of the checks"},
    {"piste Midi ", "part of the MIDI file a line of the checks comes from"},
    {"hors gamme", "count beside the bounds of the page Perforation"},
    {"fusionnée", "count beside the bounds of the page Perforation"},
    {"fusionnées", "count beside the bounds of the page Perforation"},
    {"pont fin", "count beside the bounds of the page Perforation"},
    {"ponts fins", "count beside the bounds of the page Perforation"},
    {"entrées", "caption beside the entry count of the page Perforation"},
    {"(ligne des défauts effacée)", "journal entry of the fault line emptied"},
    // Reasons inside the sleep inhibitor's note "Mise en veille non bloquée : ... (...)".
    {"pas de bus (aucun serveur D-Bus à l'adresse prévue)", "reason of a D-Bus failure"},
    {"pas de bus (son adresse n'existe pas)", "reason of a D-Bus failure"},
    {"bus déconnecté", "reason of a D-Bus failure"},
    {"pas de réponse", "reason of a D-Bus failure"},
    {"pas de réponse dans le délai", "reason of a D-Bus failure"},
    {"service absent du bus", "reason of a D-Bus failure"},
    {"accès refusé", "reason of a D-Bus failure"},
    {"authentification refusée", "reason of a D-Bus failure"},
    {"méthode inconnue du service", "reason of a D-Bus failure"},
    {"objet inconnu du service", "reason of a D-Bus failure"},
    {"interface inconnue du service", "reason of a D-Bus failure"},
    {"arguments refusés par le service", "reason of a D-Bus failure"},
    {"opération non prise en charge", "reason of a D-Bus failure"},
    {"mémoire insuffisante", "reason of a D-Bus failure"},
    {"erreur D-Bus", "reason of a D-Bus failure"},
    // Texts the link keeps for lastError(), which the tests read; the operator sees the
    // indicators and the messages of the connection.
    {"Liaison perdue avec le port COM%1", "reason kept by the link"},
    {"Port COM%1 ouvert : numéro de port inchangé", "reason kept by the link"},
    {"Port COM%1 déjà ouvert", "reason kept by the link"},
    {"Port série fermé : configuration impossible", "reason kept by the link"},
    {"Port série fermé : trame non envoyée", "reason kept by the link"},
    {"Écriture impossible sur le port COM%1", "reason kept by the link"},
    // Column heads of the tables grivo-cli prints (the guide shows them in its examples).
    {"piste\tcanal\tnotes\tgrave\taigu\tprogramme\tpercussion\tnom\tinstrument\n",
     "column heads of grivo-cli pistes"},
    {"transposition\thors gamme\tfusionnées\n", "column heads of grivo-cli gamme"},
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whitespace runs (line breaks, tabs, non-breaking spaces) as one space, trimmed.
std::string squeezed(const std::string& text) {
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool nbsp =
            c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || nbsp) {
            blank = true;
            if (nbsp) ++i;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += text[i];
    }
    return out;
}

// A letter: ASCII, or the two bytes of a Latin letter (é, À, œ ...).
std::size_t letter_at(const std::string& t, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 1;
    if ((c == 0xC3 || c == 0xC5) && i + 1 < t.size()) return 2;
    return 0;
}

bool has_word(const std::string& t) {
    int run = 0;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t n = letter_at(t, i);
        run = n ? run + 1 : 0;
        if (run >= 2) return true;
        i += n ? n : 1;
    }
    return false;
}

// Human-language text: a word, and a space or a letter beyond ASCII.
bool human(const std::string& t) {
    const std::string s = squeezed(t);
    if (!has_word(s)) return false;
    for (char c : s)
        if (c == ' ' || static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The fixed parts of a text, between its placeholders (%1, %s, %d ...).
std::vector<std::string> fragments(const std::string& text) {
    static const std::regex placeholder("%[0-9]|%l?[sdu]");
    std::vector<std::string> out;
    for (std::sregex_token_iterator it(text.begin(), text.end(), placeholder, -1), end; it != end;
         ++it) {
        const std::string f = squeezed(*it);
        if (has_word(f)) out.push_back(f);
    }
    return out;
}

struct Literal {
    std::string where; // "qt/app/menus.cpp:41"
    std::string file;  // "qt/app/menus.cpp"
    std::string callee;
    std::string text; // escapes resolved
};

char escaped(char c) {
    return c == 'n' || c == 'r' || c == 't' || c == '0' ? ' ' : c;
}

// The string literals of a C++ source, adjacent ones joined, each with the call it is an
// argument of (the innermost open parenthesis, wrappers skipped; "{" in a brace or a body).
std::vector<Literal> literals_of(const std::string& src, const std::string& file) {
    std::vector<Literal> out;
    struct Open {
        char bracket;
        std::string name;
    };
    std::vector<Open> open; // names without their namespace ("fprintf", "string")
    std::string lastName;   // identifier just before, for a '(' that follows it
    bool joinable = false;
    int line = 1;
    const auto callee = [&open]() -> std::string {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it->bracket != '(') return "{";
            if (!kWrappers.count(it->name)) return it->name;
        }
        return "";
    };
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (c == '\n') ++line;
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            const std::size_t end = src.find("*/", i + 2);
            for (std::size_t k = i; k < end && k < src.size(); ++k)
                line += src[k] == '\n';
            i = end == std::string::npos ? src.size() : end + 2;
            continue;
        }
        if (c == '\'') { // a character literal, or a digit separator (86'400)
            if (i > 0 && std::isdigit(static_cast<unsigned char>(src[i - 1]))) {
                ++i;
                continue;
            }
            std::size_t k = i + 1;
            while (k < src.size() && src[k] != '\'')
                k += src[k] == '\\' ? 2 : 1;
            i = k + 1;
            joinable = false;
            lastName.clear();
            continue;
        }
        if (c == '"') {
            const int at = line;
            std::string text;
            std::size_t k = i + 1;
            if (i > 0 && src[i - 1] == 'R') { // R"d(...)d"
                const std::size_t paren = src.find('(', k);
                const std::string close = ")" + src.substr(k, paren - k) + "\"";
                const std::size_t end = src.find(close, paren);
                text = src.substr(paren + 1, end - paren - 1);
                k = end + close.size() - 1;
            } else {
                for (; k < src.size() && src[k] != '"'; ++k)
                    text += src[k] == '\\' ? escaped(src[++k]) : src[k];
            }
            for (std::size_t n = i; n < k; ++n)
                line += src[n] == '\n';
            if (joinable && !out.empty())
                out.back().text += text;
            else
                out.push_back({file + ":" + std::to_string(at), file, callee(), text});
            joinable = true;
            i = k + 1;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        joinable = false;
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':') {
            std::size_t k = i;
            while (k < src.size() && (std::isalnum(static_cast<unsigned char>(src[k])) ||
                                      src[k] == '_' || src[k] == ':'))
                ++k;
            lastName = src.substr(i, k - i);
            i = k;
            continue;
        }
        if (c == '(' || c == '[' || c == '{')
            open.push_back({c, c == '(' ? lastName.substr(lastName.rfind(':') + 1) : ""});
        if ((c == ')' || c == ']' || c == '}') && !open.empty()) open.pop_back();
        lastName.clear();
        ++i;
    }
    return out;
}

std::vector<Literal> program_literals() {
    std::vector<Literal> all;
    for (const char* top : {"core", "qt", "main", "sound", "vision"})
        for (const auto& e : fs::recursive_directory_iterator(kSource / "src" / top)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string rel = fs::relative(e.path(), kSource / "src").generic_string();
            for (Literal& l : literals_of(read_file(e.path()), rel))
                if (human(l.text)) all.push_back(std::move(l));
        }
    return all;
}

bool caption(const Literal& l) {
    if (kCaptionFiles.count(l.file)) return true;
    const std::string local = l.file.substr(l.file.find('/') + 1) + ":" + l.callee;
    return kCaptionCalls.count(l.callee) || kCaptionCalls.count(local);
}

bool listed(const Literal& l) {
    for (const NotAMessage& n : kNotMessages)
        if (squeezed(n.text) == squeezed(l.text)) return true;
    return false;
}

// The text of an HTML fragment: tags dropped, the few entities the guide uses decoded.
std::string html_text(const std::string& html) {
    std::string t = std::regex_replace(html, std::regex("<[^>]*>"), " ");
    static const std::array<std::pair<const char*, const char*>, 5> kEntities = {
        {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}}};
    for (const auto& [entity, ch] : kEntities)
        for (std::size_t at; (at = t.find(entity)) != std::string::npos;)
            t.replace(at, std::string(entity).size(), ch);
    return squeezed(t);
}

// The first cell of every row of the message tables.
std::vector<std::string> message_cells(const std::string& guide) {
    std::vector<std::string> cells;
    static const std::regex table("<table class=\"messages\">([\\s\\S]*?)</table>");
    static const std::regex first_cell("<tr>\\s*<td[^>]*>([\\s\\S]*?)</td>");
    for (std::sregex_iterator t(guide.begin(), guide.end(), table), end; t != end; ++t) {
        const std::string body = (*t)[1];
        for (std::sregex_iterator r(body.begin(), body.end(), first_cell); r != end; ++r)
            cells.push_back(html_text((*r)[1]));
    }
    return cells;
}

struct Command {
    int status;
    std::string output;
};
Command run(const std::string& command) {
    Command r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;)
        r.output.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

// Width and height from the IHDR chunk; {0, 0} for a file that is not a PNG.
std::pair<unsigned, unsigned> png_size(const fs::path& p) {
    const std::string d = read_file(p);
    if (d.size() < 24 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto be = [&d](std::size_t at) {
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v << 8 | static_cast<unsigned char>(d[at + k]);
        return v;
    };
    return {be(16), be(20)};
}

} // namespace

TEST(Guide, IsWellFormedForTheXmlAndTheHtmlParsers) {
    ASSERT_TRUE(fs::is_regular_file(kGuide));
    for (const char* mode : {"", "--html "}) {
        const Command r = run(std::string("xmllint ") + mode + "--noout '" + kGuide.string() + "'");
        EXPECT_EQ(r.status, 0) << "xmllint " << mode << "(Debian libxml2-utils):\n" << r.output;
        EXPECT_EQ(r.output, "") << "xmllint " << mode;
    }
}

TEST(Guide, IsSelfContainedWithItsPicturesAtTheirOwnSize) {
    const std::string guide = read_file(kGuide);
    EXPECT_NE(guide.find("<html lang=\"fr\""), std::string::npos);
    EXPECT_NE(guide.find("<meta charset=\"utf-8\"/>"), std::string::npos);
    for (const char* outside : {"<script", "<link", "<iframe", "<object", "@import", "url("})
        EXPECT_EQ(guide.find(outside), std::string::npos) << outside;

    std::set<std::string> shown;
    static const std::regex img("<img ([^>]*)/>");
    static const std::regex src("src=\"guide/([a-z0-9_]+\\.png)\"");
    static const std::regex size("width=\"([0-9]+)\" height=\"([0-9]+)\"");
    int images = 0;
    for (std::sregex_iterator m(guide.begin(), guide.end(), img), end; m != end; ++m) {
        ++images;
        const std::string attributes = (*m)[1];
        std::smatch s, wh;
        ASSERT_TRUE(std::regex_search(attributes, s, src))
            << "a picture not in guide/: " << attributes;
        ASSERT_TRUE(std::regex_search(attributes, wh, size)) << "no size: " << attributes;
        EXPECT_NE(attributes.find("alt=\""), std::string::npos) << attributes;
        const fs::path png = kPictures / s[1].str();
        const auto [w, h] = png_size(png);
        EXPECT_GT(w, 0u) << png << " is missing or no PNG";
        EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), wh[1].str() + "x" + wh[2].str())
            << png;
        EXPECT_LT(fs::file_size(png), 200u * 1024) << png << ": pictures are kept small";
        shown.insert(s[1]);
    }
    EXPECT_GE(images, 10);
    // Every picture shipped is shown, and every reference goes somewhere.
    for (const auto& e : fs::directory_iterator(kPictures))
        EXPECT_TRUE(shown.count(e.path().filename().string())) << e.path() << " is not shown";
    EXPECT_EQ(std::regex_search(guide, std::regex("src=\"(?!guide/)")), false);
    static const std::regex href("href=\"([^\"]*)\"");
    for (std::sregex_iterator m(guide.begin(), guide.end(), href), end; m != end; ++m) {
        const std::string target = (*m)[1];
        ASSERT_EQ(target.rfind('#', 0), 0u) << "a link out of the guide: " << target;
        EXPECT_NE(guide.find("id=\"" + target.substr(1) + "\""), std::string::npos)
            << "no anchor for " << target;
    }
}

TEST(Guide, DocumentsEveryMessageOfTheProgram) {
    const std::vector<std::string> cells = message_cells(read_file(kGuide));
    ASSERT_GE(cells.size(), 100u);
    const std::vector<Literal> literals = program_literals();
    ASSERT_GE(literals.size(), 300u) << "the sources were not read";
    const auto documented = [&cells](const std::string& fragment) {
        for (const std::string& c : cells)
            if (c.find(fragment) != std::string::npos) return true;
        return false;
    };
    std::ostringstream missing;
    for (const Literal& l : literals) {
        if (caption(l) || listed(l)) continue;
        for (const std::string& f : fragments(l.text))
            if (!documented(f)) missing << "\n  " << l.where << " (" << l.callee << "): " << f;
    }
    EXPECT_EQ(missing.str(), "")
        << "texts of the program missing from the message tables of share/Grivo.htm (document "
           "them there, or list them in kNotMessages with the reason):";
}

TEST(Guide, ItsExceptionsAndMessageRowsStillMatchTheCode) {
    const std::vector<Literal> literals = program_literals();
    for (const NotAMessage& n : kNotMessages) {
        bool found = false;
        for (const Literal& l : literals)
            found = found || squeezed(l.text) == squeezed(n.text);
        EXPECT_TRUE(found) << "no longer in the code: \"" << n.text << "\" (" << n.why << ")";
    }
    for (const std::string& f : kCaptionFiles)
        EXPECT_TRUE(fs::is_regular_file(kSource / "src" / f)) << f;
    // A row names at least one text of the program (a part of six bytes or more).
    for (const std::string& cell : message_cells(read_file(kGuide))) {
        bool names = false;
        for (const Literal& l : literals)
            for (const std::string& f : fragments(l.text))
                names = names || (f.size() >= 6 && cell.find(f) != std::string::npos);
        EXPECT_TRUE(names) << "a message row that names no text of the program: " << cell;
    }
}
