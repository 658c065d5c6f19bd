#pragma once
// What the commands of grivo-cli share: their arguments, the settings of a parameter file over
// the design defaults, the plan of a MIDI file made as the window makes it, and the way they
// report. Plain C++ on the core: `listing` and `plan` load no Qt library.

#include "cli_arguments.h"
#include "config/note_names.h"
#include "config/side_settings.h"
#include "score/book_pages.h"
#include "score/book_sound.h"
#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/sound_files.h"
#include "score/tracks_and_channels.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivo::cli {

inline constexpr int kReaderFailed = 1;
inline constexpr int kUsageOrRefused = 2;
inline constexpr int kOutputFailed = 3;
inline constexpr int kNoSound = 4;

// "grivo-cli: " + message on standard error (CR LF made LF); returns `status`.
int fail(const std::string& message, int status);
// A failed read of `midi`: what it means in French, then the reader's own text; returns the
// status of a reader failure.
int fail_reading(const score::ReadStatus& read, const std::string& midi);
// Arguments that make no command: why, then the help of the command (or of every command) on
// standard error; returns the status of refused arguments.
int refuse_arguments(const Parsed& p);

// The operator's decimal separator (the environment's locale), the C locale kept.
char operator_separator();

// A working folder of its own, removed when the command ends.
class TempFolder {
public:
    TempFolder(); // mode 0700, "" when it cannot be made
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The fields of a parameter set: those a parameter file gives, over the design defaults.
struct Fields {
    std::map<std::string, std::string, std::less<>> given;
    std::string operator()(std::string_view name) const;
};

// The fields of the parameter file at `path` into `fields`; the error text when it cannot be
// read, "" when it was.
std::string load_settings(const std::string& path, Fields& fields);

struct Plan {
    Fields fields;                   // Text14 the side file's minimum bridge when it gives one
    config::AnnexeInstrument annexe; // the parameter file's side file
    score::ReadStatus read;
    score::ConversionResult result;
    score::ListingContents contents; // the notes and parts of the file
    score::ConversionChoices choix;
};
// The MIDI file read with the settings and the choices of the command line, its parts and
// notes, and its plan when `convert`; nullopt with the exit status (its message written) when
// there is none.
std::optional<Plan> make_plan(const Arguments& a, int& status, bool convert = true);

// The width of the key that reads the cardboard: --touche, else the one the side file of the
// parameter file gives, else the default.
double key_width(const Arguments& a, const config::AnnexeInstrument& annexe);

// The note names of the fields' option (Check3).
config::NoteNames note_names(const Fields& fields);

// The checks of the plan (notes merged, inseparable pairs, thin bridges, notes outside the
// scale, drums on the melody), in French, one a line, for standard error. With `say_none` false
// (a file read in part) nothing is said when there is nothing to list.
std::string checks_text(const Plan& plan, bool say_none = true);

} // namespace grivo::cli
