/*
 * Checks that a listing written to disk equals the one the reader writes to memory for the same
 * bytes, even when the target file starts out much longer. A second run on the same listing path
 * has no MIDI file to read and must leave the listing empty. The target is refilled with 100,000
 * bytes before each run, so leftover bytes would show in the comparison.
 */
#include "score/midi_reader.h"
#include "score/smf_builder.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace grivo::score;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The listing the reader gives for these bytes, written to memory.
std::string listing_of(const std::string& bytes, const std::string& path_for_head) {
    std::istringstream in(bytes);
    std::ostringstream out;
    const auto read = [&in](char* buf, std::size_t n) {
        in.read(buf, static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(in.gcount());
    };
    lecture_midi_stream(read, static_cast<long long>(bytes.size()), path_for_head, out);
    return out.str();
}

TEST(ListingFile, KeepsNothingOfALongerListingItReplaces) {
    const TempFolder folder;
    const fs::path& dir = folder.path();
    const fs::path listing = dir / "midid.dat";
    const std::string midi = (dir / "air.mid").string();
    const std::string bytes =
        SmfBuilder(0, 480).noteOn(0, 1, 60, 90).noteOff(240, 1, 60).endOfTrack().bytes();
    std::ofstream(midi, std::ios::binary) << bytes;

    std::ofstream(listing, std::ios::binary) << std::string(100000, 'x');
    ASSERT_TRUE(lecture_midi(midi, listing.string()).ok());
    const std::string expected = listing_of(bytes, midi);
    // Two empty strings would compare equal, so an empty expected listing has to stop the test
    // here.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(contents(listing), expected);

    std::ofstream(listing, std::ios::binary) << std::string(100000, 'x');
    EXPECT_EQ(lecture_midi((dir / "absent.mid").string(), listing.string()).code_lecture,
              ReadCode::CannotOpen);
    EXPECT_EQ(contents(listing), "");
}

} // namespace
