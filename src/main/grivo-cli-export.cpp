// grivo-cli-export: the drawing of the book of a MIDI file at 1:1 (SVG, PDF or DXF), by the
// same code as the book view's export. grivo-cli runs it for `grivo-cli export` with its own
// arguments:
//
//   grivo-cli-export export FICHIER.mid [--parametres FICHIER.set] --svg|--pdf|--dxf SORTIE
//                    [--page A4|A3|long] [--saignee MM]
//
// It starts Qt (a QGuiApplication on the offscreen platform, for the fonts). The folds of the
// book come from the parameter file's side file, as in the window.

#include "app/text_bytes.h"
#include "book/book_export.h"
#include "cli_plan.h"
#include "config/side_file.h"
#include "score/book_geometry.h"

#include <QFile>
#include <QGuiApplication>
#include <clocale>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace grivo;
using namespace grivo::cli;

namespace {

// Qt wants a runtime folder of the user's, mode 0700, and says so on standard error when
// XDG_RUNTIME_DIR names none: a folder of this command's own is given instead.
bool runtime_folder_usable() {
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return !dir.isEmpty() && ::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

int export_book(const Arguments& a) {
    int status = 0;
    const std::optional<Plan> plan = make_plan(a, status);
    if (!plan) return status;
    // Nothing read, nothing drawn; a file read in part gives the book of what was read.
    if (!plan->read.ok() && plan->result.plan_empty()) return fail_reading(plan->read, a.midi);
    score::BookSettings settings =
        score::book_settings_from(plan->fields, plan->result.duree_pas_ms);
    if (a.parametres)
        settings.pas_plis_mm = std::max(0.0, read_side_file(*a.parametres).pas_plis.toDouble());
    const score::BookGeometry g = score::book_geometry(plan->result.punch_list, settings);
    if (!g.ok()) return fail(g.refus, kUsageOrRefused);
    const config::NoteNames nom_note = note_names(plan->fields);

    TempFolder runtime;
    if (!runtime_folder_usable() && !runtime.path().empty())
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "grivo-cli";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ExportRequest request;
    const std::string& out = a.svg ? *a.svg : a.pdf ? *a.pdf : *a.dxf;
    request.path = QFile::decodeName(QByteArray(out.data(), static_cast<qsizetype>(out.size())));
    request.kind = a.svg ? ExportKind::Svg : a.pdf ? ExportKind::Pdf : ExportKind::Dxf;
    // SVG alone is the long sheet of the cutter; a template is pages.
    request.format = a.dxf ? score::PageFormat::Long
                           : a.page.value_or(a.svg && !a.gabarit ? score::PageFormat::Long
                                                                 : score::PageFormat::A4);
    request.gabarit = a.gabarit;
    request.longueur_max_mm = a.longueur_max.value_or(0);
    request.title = QString::fromStdString(texte_affichable(score::nom_livre(a.midi)));
    request.kerf_mm = a.saignee.value_or(0);
    const ExportResult r = exporter_carton(g, request, nom_note);
    if (!r.ok) return fail(r.message.toStdString(), kOutputFailed);
    for (const QString& f : r.files)
        std::cout << QFile::encodeName(f).toStdString() << "\n";
    if (!plan->read.ok()) return fail_reading(plan->read, a.midi);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const Parsed parsed = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    const std::optional<Arguments>& a = parsed.args;
    if (!a || a->command != "export") return refuse_arguments(parsed);
    try {
        const int status = export_book(*a);
        std::cout.flush();
        if (!std::cout) return fail("impossible d'écrire sur la sortie standard", kOutputFailed);
        return status;
    } catch (const std::exception& e) {
        return fail(std::string("erreur inattendue : ") + e.what(), kReaderFailed);
    }
}
