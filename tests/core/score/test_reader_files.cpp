// The reader on files and streams from outside: names that hold line breaks, paths that are no
// regular file, listings that cannot be written.

#include "score/conversion.h"
#include "score/midi_reader.h"
#include "score/smf_builder.h"

#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

using namespace grivo::score;

namespace {

constexpr auto kLimit = std::chrono::seconds(20);

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string one_note() {
    return SmfBuilder(0, 480).noteOn(0, 1, 60, 100).noteOff(480, 1, 60).endOfTrack().bytes();
}

class ReaderFiles : public testing::Test {
protected:
    void SetUp() override { std::ofstream(listing_, std::ios::binary) << "old listing\r\n"; }

    TempFolder folder_;
    const std::string listing_ = folder_.file("midid.dat");
};

// A record forged in the file's name must not reach the book: the name is a real file name.
TEST_F(ReaderFiles, ALineBreakInThePathForgesNoRecord) {
    const std::string forged = "\nNOTE 0000000 000000 00001 00072 00500 00100 C4\r\n";
    const std::string midi = folder_.file("air" + forged + ".mid");
    std::ofstream(midi, std::ios::binary) << SmfBuilder(0, 480).endOfTrack().bytes();
    ASSERT_TRUE(lecture_midi(midi, listing_).ok());

    std::string blanked = midi;
    for (char& c : blanked)
        if (c == '\r' || c == '\n') c = ' ';
    EXPECT_EQ(contents(listing_), "HEAD ##10000  " + blanked + " 00000\r\nENDF 9999999\r\n");

    ConversionInput in;
    in.settings = default_conversion_settings();
    in.fichier_midi = midi;
    const ConversionResult r = conversion_fichier(in, listing_);
    ASSERT_EQ(r.status, PlanStatus::Ok) << r.message;
    EXPECT_TRUE(r.plan_empty());
    EXPECT_TRUE(r.head_seen);
}

TEST_F(ReaderFiles, AFolderCannotBeOpened) {
    const std::string dir = folder_.file("air.mid");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const ReadStatus s = lecture_midi(dir, listing_);
    EXPECT_EQ(s.code_lecture, ReadCode::CannotOpen);
    EXPECT_EQ(s.message_lecture,
              "Impossible d'ouvrir le fichier Midi " + dir + " : c'est un dossier");
    EXPECT_EQ(contents(listing_), "");
}

// A FIFO without a writer would block an ordinary open for ever: it is refused at once. Should
// the reader block all the same, the test opens the other end so that it ends, and fails.
TEST_F(ReaderFiles, AFifoIsRefusedWithoutWaiting) {
    const std::string fifo = folder_.file("air.mid");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] { return lecture_midi(fifo, listing_); });
    if (reading.wait_for(kLimit) != std::future_status::ready) {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
        FAIL() << "the reader waits on a FIFO";
    }
    const ReadStatus s = reading.get();
    EXPECT_EQ(s.code_lecture, ReadCode::CannotOpen);
    EXPECT_EQ(s.message_lecture, "Impossible d'ouvrir le fichier Midi " + fifo +
                                     " : ce n'est pas un fichier ordinaire");
    EXPECT_EQ(contents(listing_), "");
}

TEST_F(ReaderFiles, ADeviceIsRefused) {
    for (const std::string device : {"/dev/zero", "/dev/null"}) {
        const ReadStatus s = lecture_midi(device, listing_);
        EXPECT_EQ(s.code_lecture, ReadCode::CannotOpen) << device;
        EXPECT_EQ(s.message_lecture, "Impossible d'ouvrir le fichier Midi " + device +
                                         " : ce n'est pas un fichier ordinaire");
    }
}

// A full disk while the listing is written.
TEST_F(ReaderFiles, AListingThatCannotBeWrittenIsAFailure) {
    const std::string midi = folder_.file("air.mid");
    std::ofstream(midi, std::ios::binary) << one_note();
    const ReadStatus s = lecture_midi(midi, "/dev/full");
    EXPECT_EQ(s.code_lecture, ReadCode::CannotWriteListing);
    EXPECT_EQ(s.message_lecture, "Impossible d'écrire le fichier /dev/full");
}

// Takes `room` bytes, then refuses everything.
class FullAfter : public std::streambuf {
public:
    explicit FullAfter(std::size_t room) : room_(room) {}
    std::size_t taken = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        const auto k = std::min<std::size_t>(static_cast<std::size_t>(n), room_ - taken);
        taken += k;
        return static_cast<std::streamsize>(k);
    }
    int_type overflow(int_type c) override {
        return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(c) : traits_type::eof();
    }

private:
    std::size_t room_;
};

TEST(ReaderStream, StopsReadingOnceTheListingIsRefused) {
    SmfBuilder b(0, 480);
    for (int k = 0; k < 20000; ++k)
        b.noteOn(0, 1, 60, 100).noteOff(10, 1, 60);
    const std::string bytes = b.endOfTrack().bytes();
    std::size_t given = 0;
    const auto source = [&](char* buf, std::size_t n) {
        const std::size_t k = std::min(n, bytes.size() - given);
        std::copy_n(bytes.data() + given, k, buf);
        given += k;
        return k;
    };
    FullAfter full(1000);
    std::ostream out(&full);
    const ReadStatus s =
        lecture_midi_stream(source, static_cast<long long>(bytes.size()), "gros.mid", out);
    EXPECT_EQ(s.code_lecture, ReadCode::CannotWriteListing);
    EXPECT_EQ(s.message_lecture, "Impossible d'écrire le listing des évènements");
    // The listing of the whole file is about 1.7 MB: the reader stopped at its first piece.
    EXPECT_LT(given, bytes.size() / 4);
}

} // namespace
