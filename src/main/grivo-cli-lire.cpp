// grivo-cli-lire: the book read from scans or photos of its cardboard, written as a book file
// (a MIDI file that gives its holes again). grivo-cli runs it for `grivo-cli lire` with its own
// arguments:
//
//   grivo-cli-lire lire IMAGE... [--parametres FICHIER.set] [--sens SENS] --midi LIVRE.mid
//
// It links the image library (OpenCV and its codecs, about 130 libraries to load), which the
// other commands of grivo-cli do without.

#include "app/files.h"
#include "cli_plan.h"
#include "vision/book_of_reading.h"
#include "vision/series.h"

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using namespace grivo;
using namespace grivo::cli;

namespace {

int read_images(const Parsed& parsed) {
    const Arguments& a = *parsed.args;
    vision::Sens sens = vision::Sens::DebutEnHaut;
    if (a.sens && !vision::sens_from(*a.sens, sens)) {
        Parsed refused = parsed;
        refused.refus = "Valeur incorrecte pour --sens : " + *a.sens +
                        " (debut-en-haut, debut-en-bas, debut-a-gauche ou debut-a-droite)";
        return refuse_arguments(refused);
    }
    Fields fields;
    if (a.parametres) {
        const std::string error = load_settings(*a.parametres, fields);
        if (!error.empty()) return fail(error, kUsageOrRefused);
    }
    const score::FieldText field = [&fields](std::string_view name) { return fields(name); };
    const vision::SeriesReading series =
        vision::read_series(a.images, vision::instrument_from(field), sens);
    const vision::Reading& r = series.book;
    if (!r.ok())
        return fail(r.refus, r.echec == vision::Echec::Image ? kReaderFailed : kUsageOrRefused);
    const char separator = operator_separator();
    std::cerr << r.counts_text() << "\n";
    for (const vision::DoubtfulHole& d : r.doubtful)
        std::cerr << "  " << vision::doubtful_line(d, series.names, separator) << "\n";
    for (const std::string& remark : r.remarks)
        std::cerr << "grivo-cli: " << remark << "\n";
    const std::string instrument =
        a.parametres ? fs::path(*a.parametres).filename().string() : std::string();
    const score::LivreMidi livre = vision::book_file_of(r, field, separator, instrument);
    if (!livre.ok()) return fail(livre.refus, kUsageOrRefused);
    if (!write_file_atomically(*a.midi_out, livre.octets))
        return fail("impossible d'écrire le fichier " + *a.midi_out, kOutputFailed);
    std::cout << *a.midi_out << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const Parsed parsed = parse_arguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.args || parsed.args->command != "lire") return refuse_arguments(parsed);
    try {
        const int status = read_images(parsed);
        std::cout.flush();
        if (!std::cout) return fail("impossible d'écrire sur la sortie standard", kOutputFailed);
        return status;
    } catch (const std::exception& e) {
        return fail(std::string("erreur inattendue : ") + e.what(), kReaderFailed);
    }
}
