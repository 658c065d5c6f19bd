// The reader on files: the MIDI file opened only when it is a regular file, the listing file
// replaced in place.

#include "app/regular_file.h"
#include "score/midi_reader.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace grivo::score {

namespace {

// The listing file, opened for writing from its start. An existing listing is written over in
// place and cut to its new length by end_listing: emptying it first would free all its pages
// only to take them again at once.
std::fstream open_listing(const std::string& path) {
    std::fstream listing(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!listing) listing.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    return listing;
}

// Ends the listing where the writing stopped; false when it could not all be written.
bool end_listing(std::fstream& listing, const std::string& path) {
    listing.flush();
    const std::streamoff length = listing ? static_cast<std::streamoff>(listing.tellp()) : -1;
    listing.close();
    if (length < 0) return false;
    std::error_code not_regular;
    if (!std::filesystem::is_regular_file(path, not_regular)) return true; // a device: no length
    std::error_code ec;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length), ec);
    return !ec;
}

} // namespace

ReadStatus lecture_midi_into(const std::string& fichier_midi, std::ostream& out,
                             const ReaderProgress& progress) {
    RegularFile midi(fichier_midi);
    if (!midi.is_open()) {
        std::string message = "Impossible d'ouvrir le fichier Midi " + fichier_midi;
        if (midi.refusal() != RegularFile::Refusal::Missing) message += " : " + midi.refusal_text();
        return {ReadCode::CannotOpen, message};
    }
    const auto read = [&midi](char* buf, std::size_t n) { return midi.read(buf, n); };
    return lecture_midi_stream(read, midi.size(), fichier_midi, out, progress);
}

ReadStatus lecture_midi(const std::string& fichier_midi, const std::string& chemin_midid,
                        const ReaderProgress& progress) {
    std::fstream listing = open_listing(chemin_midid);
    if (!listing)
        return {ReadCode::CannotWriteListing, "Impossible de créer le fichier " + chemin_midid};
    const ReadStatus status = lecture_midi_into(fichier_midi, listing, progress);
    const bool written = end_listing(listing, chemin_midid); // empty when the file was refused
    if (status.code_lecture == ReadCode::CannotWriteListing || (!written && status.ok()))
        return {ReadCode::CannotWriteListing, "Impossible d'écrire le fichier " + chemin_midid};
    return status;
}

} // namespace grivo::score
