// Image files from outside: only PNG, JPEG and TIFF reach a decoder; a size claimed in the
// header is bounded before anything is decoded; a truncated file or one that is no image is
// refused with a French message, within bounded memory, and nothing is written.

#include "../core/support/temp_folder.h"
#include "config/parameter_fields.h"
#include "vision/image_file.h"
#include "vision/reading.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace grivo;
using namespace grivo::vision;
namespace fs = std::filesystem;

namespace {

// The test's own temporary folder, with the files it writes and what it holds.
class Folder {
public:
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string p = tmp_.file(name);
        // The stream is a temporary, closed at the end of this statement, so the file is whole
        // before its path is returned. Writing a std::string keeps embedded zero bytes.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(tmp_.path()))
            out.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order; sorting makes two listings comparable. They
        // hold names only, not contents.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string path() const { return tmp_.path().string(); }

private:
    TempFolder tmp_;
};

std::string bytes_of(const cv::Mat& m, const std::string& ext) {
    std::vector<unsigned char> b;
    cv::imencode(ext, m, b);
    return std::string(b.begin(), b.end());
}

cv::Mat picture() {
    // cv::Mat takes rows first, so this is 80 wide and 60 high. The ground is 200 and the
    // rectangle 20, both its corners included: row 20, column 20 is dark, row 50, column 70 is
    // light.
    cv::Mat m(60, 80, CV_8U, cv::Scalar(200));
    cv::rectangle(m, cv::Point(10, 10), cv::Point(30, 40), cv::Scalar(20), cv::FILLED);
    return m;
}

// The CRC-32 that closes each PNG chunk, worked bit by bit: the register starts as all ones and is
// inverted at the end.
std::uint32_t crc32(const std::string& data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void put_be32(std::string& s, std::size_t at, std::uint32_t v) {
    // Most significant byte first, as PNG stores numbers: 80 becomes 00 00 00 50. The bytes are
    // overwritten in place, so the string must already reach at + 4.
    for (int k = 0; k < 4; ++k)
        s[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (24 - 8 * k));
}

// A whole PNG whose header claims w x h, its checksum right, its data those of a small image.
std::string png_claiming(std::uint32_t w, std::uint32_t h) {
    std::string s = bytes_of(picture(), ".png");
    // The signature takes 8 bytes, the header chunk's length 4 and its type 4, which puts the
    // width at 16 and the height at 20.
    put_be32(s, 16, w);
    put_be32(s, 20, h);
    // Comes after both writes, since it covers them: 17 bytes from the chunk type at 12, that is 4
    // of type and 13 of data. The checksum follows at 12 + 17 = 29.
    put_be32(s, 29, crc32(s.substr(12, 17)));
    return s;
}

// A JPEG whose frame header claims w x h.
std::string jpeg_claiming(std::uint32_t w, std::uint32_t h) {
    std::string s = bytes_of(picture(), ".jpg");
    // Starts past the two-byte start marker and looks for the baseline frame header, FF C0. Two
    // bytes of length and one of precision follow the marker, so the height is at k + 5 and the
    // width after it. Each has 16 bits, hence 65535 as the largest claim.
    for (std::size_t k = 2; k + 9 < s.size(); ++k)
        if (static_cast<unsigned char>(s[k]) == 0xFF &&
            static_cast<unsigned char>(s[k + 1]) == 0xC0) {
            s[k + 5] = static_cast<char>(h >> 8);
            s[k + 6] = static_cast<char>(h & 0xFF);
            s[k + 7] = static_cast<char>(w >> 8);
            s[k + 8] = static_cast<char>(w & 0xFF);
            break;
        }
    return s;
}

// A little-endian TIFF of one strip whose directory claims w x h.
std::string tiff_claiming(std::uint32_t w, std::uint32_t h) {
    // The length is given because the literal holds a zero byte, where the string would otherwise
    // end after three characters.
    std::string s("II*\0", 4);
    auto u16 = [&](std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Offset of the directory, right behind the 8-byte header.
    u32(8);
    const std::uint32_t entries = 7;
    u16(entries);
    // Where the strip begins: header 8, entry count 2, seven entries of 12 bytes and a closing
    // offset of 4, so 98. `entries` must follow the number of entry() calls below, or this offset
    // is wrong.
    const std::uint32_t data = 8 + 2 + entries * 12 + 4;
    auto entry = [&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
        u16(tag);
        u16(type);
        // One value per entry. Little-endian order puts a 16-bit value in the first two bytes of
        // the field, so u32 serves both types.
        u32(1);
        u32(value);
    };
    // Tags go in ascending order, as TIFF requires: width, height, 8 bits a sample, no
    // compression, black as zero, strip offset, strip length.
    entry(256, 4, w);
    entry(257, 4, h);
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 1);
    entry(273, 4, data);
    entry(279, 4, 16);
    // A zero offset ends the chain of directories.
    u32(0);
    s += std::string(16, '\x80');
    return s;
}

// The reading of `path` in a child process whose address space is held to what it already
// has plus 256 MiB: a reader that believed a header would fail to allocate there. The child
// returns 0 when the file was refused for the image with `expected` in its message.
int refused_in_bounded_memory(const std::string& path, const std::string& expected) {
    // The limit is set in a child because it would otherwise stay on the test process and its
    // later tests.
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(60); // a reader that hangs is ended
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // The first field of statm is the address space in pages. With 4096-byte pages, 50000
        // pages are 204800000 bytes, and the limit becomes 473235456.
        const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
        const rlimit limit{now + (256u << 20), now + (256u << 20)};
        setrlimit(RLIMIT_AS, &limit);
        const DecodedImage img = read_image_file(path);
        const bool ok =
            !img.ok() && img.grey.empty() && img.refus.find(expected) != std::string::npos;
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal gives 128 plus its number, 142 for the alarm, so a child that hangs or aborts
    // cannot pass for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(ImageFiles, HeadersTellFormatAndSize) {
    const cv::Mat m = picture();
    for (const char* ext : {".png", ".jpg", ".tif"}) {
        const ImageHeader h = read_image_header(bytes_of(m, ext));
        EXPECT_TRUE(h.ok()) << ext << ": " << h.refus;
        EXPECT_TRUE(h.complete) << ext;
        EXPECT_EQ(h.width, 80u) << ext;
        EXPECT_EQ(h.height, 60u) << ext;
        const DecodedImage d = decode_image(bytes_of(m, ext));
        ASSERT_TRUE(d.ok()) << ext << ": " << d.refus;
        EXPECT_EQ(d.grey.cols, 80) << ext;
        EXPECT_EQ(d.grey.rows, 60) << ext;
        EXPECT_EQ(d.grey.type(), CV_8UC1) << ext;
    }
    // A colour scan and a 16-bit one are read in 8-bit grey.
    cv::Mat colour, deep;
    cv::cvtColor(m, colour, cv::COLOR_GRAY2BGR);
    // The factor spreads 8-bit greys over 16 bits: 200 becomes 51200 and 20 becomes 5120, and the
    // reading must bring them back within 2.
    m.convertTo(deep, CV_16U, 256);
    for (const cv::Mat& other : {colour, deep})
        for (const char* ext : {".png", ".tif"}) {
            const DecodedImage d = decode_image(bytes_of(other, ext));
            ASSERT_TRUE(d.ok()) << ext << ": " << d.refus;
            EXPECT_EQ(d.grey.type(), CV_8UC1) << ext;
            EXPECT_NEAR(d.grey.at<unsigned char>(20, 20), 20, 2) << ext;
            EXPECT_NEAR(d.grey.at<unsigned char>(50, 70), 200, 2) << ext;
        }
    EXPECT_EQ(read_image_header(bytes_of(m, ".png")).format, ImageFormat::Png);
    EXPECT_EQ(read_image_header(bytes_of(m, ".jpg")).format, ImageFormat::Jpeg);
    EXPECT_EQ(read_image_header(bytes_of(m, ".tif")).format, ImageFormat::Tiff);
}

TEST(ImageFiles, HostileFilesRefusedWithinBoundedMemoryNothingWritten) {
    Folder dir;
    const cv::Mat m = picture();
    const std::string png = bytes_of(m, ".png"), jpg = bytes_of(m, ".jpg"),
                      tif = bytes_of(m, ".tif");
    cv::Mat colour;
    cv::cvtColor(m, colour, cv::COLOR_GRAY2BGR);
    // Each damage hits a different check. Dropping the last 12 bytes of a PNG removes exactly its
    // empty end chunk, and keeping 20 bytes stops the header after the width.
    const struct {
        const char* name;
        std::string bytes;
        const char* message; // a part of the refusal
    } cases[] = {
        {"geant.png", png_claiming(100000, 100000),
         "Image trop grande : 100000 × 100000 points annoncés"},
        // Within what the decoder would itself accept, and 900 MB to allocate.
        {"grand.png", png_claiming(30000, 30000), "Image trop grande : 30000 × 30000 points"},
        {"geant.jpg", jpeg_claiming(65535, 65535), "Image trop grande : 65535 × 65535 points"},
        {"geant.tif", tiff_claiming(100000, 100000), "Image trop grande : 100000 × 100000"},
        {"coupe.png", png.substr(0, png.size() / 2), "fichier PNG tronqué"},
        {"coupe.jpg", jpg.substr(0, jpg.size() / 2), "fichier JPEG tronqué"},
        {"coupe.tif", tif.substr(0, tif.size() - 200), "fichier TIFF tronqué"},
        {"sans-fin.png", png.substr(0, png.size() - 12), "fichier PNG tronqué"},
        {"texte.png", "Ceci n'est pas une image.\n", "n'est pas une image PNG, JPEG ou TIFF"},
        {"vide.jpg", "", "n'est pas une image PNG, JPEG ou TIFF"},
        {"image.bmp", bytes_of(colour, ".bmp"), "n'est pas une image PNG, JPEG ou TIFF"},
        {"entete.png", png.substr(0, 20), "l'en-tête PNG est incomplet"},
        {"bigtiff.tif", std::string("II+\0\x08\0\0\0", 8) + std::string(16, '\0'), "BigTIFF"},
        {"nulle.png", png_claiming(0, 60), "taille nulle"},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back(dir.file(c.name, c.bytes));
    // Taken once the inputs exist and before the first reading, so a file that a reading adds or
    // removes shows in the last comparison.
    const std::vector<std::string> before = dir.listing();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const DecodedImage d = read_image_file(paths[i]);
        EXPECT_FALSE(d.ok()) << cases[i].name;
        EXPECT_TRUE(d.grey.empty()) << cases[i].name;
        EXPECT_NE(d.refus.find(cases[i].message), std::string::npos)
            << cases[i].name << ": " << d.refus;
        // Read again under the memory limit: the reading above checks the message, this one that
        // the refusal needs no large allocation.
        EXPECT_EQ(refused_in_bounded_memory(paths[i], cases[i].message), 0) << cases[i].name;
    }
    EXPECT_EQ(dir.listing(), before);
}

TEST(ImageFiles, WhatIsNoRegularFileOrTooLongIsNotRead) {
    Folder dir;
    // A folder and a missing file get the same refusal, that of a file that cannot be opened.
    const DecodedImage folder = read_image_file(dir.path());
    EXPECT_NE(folder.refus.find("Image illisible : impossible d'ouvrir"), std::string::npos)
        << folder.refus;
    const DecodedImage missing = read_image_file(dir.path() + "/absent.png");
    EXPECT_NE(missing.refus.find("Image illisible : impossible d'ouvrir"), std::string::npos);
    ImageLimits small;
    small.max_bytes = 100;
    const std::string path =
        dir.file("long.png", bytes_of(picture(), ".png") + std::string(200, 'x'));
    const DecodedImage big = read_image_file(path, small);
    EXPECT_NE(big.refus.find("Image trop grande : le fichier"), std::string::npos) << big.refus;
}

TEST(ImageFiles, ReadingTellsImageFaultsFromSettingsFaults) {
    Folder dir;
    const std::string path = dir.file("texte.png", "pas une image");
    std::map<std::string, std::string> fields;
    // Captures the map by reference, so a field changed later is seen by the next instrument_from;
    // an Instrument already built is not changed.
    const score::FieldText field = [&fields](std::string_view name) {
        const auto it = fields.find(std::string(name));
        return it == fields.end() ? config::default_field_text(name) : it->second;
    };
    const Reading r = read_book(path, instrument_from(field), Sens::DebutEnHaut);
    EXPECT_EQ(r.echec, Echec::Image);
    fields["Poincon"] = "0";
    const Instrument no_punch = instrument_from(field);
    EXPECT_EQ(no_punch.refus,
              "Lecture impossible : le poinçon doit mesurer au moins un pas de perforation");
    // The file is still no image, yet the settings are the fault reported: they take precedence
    // over the image.
    const Reading s = read_book(path, no_punch, Sens::DebutEnHaut);
    EXPECT_EQ(s.echec, Echec::Reglages);
    EXPECT_EQ(s.refus, no_punch.refus);
}

TEST(ImageFiles, DirectionsByName) {
    for (Sens s : {Sens::DebutEnHaut, Sens::DebutEnBas, Sens::DebutAGauche, Sens::DebutADroite}) {
        // For DebutEnHaut itself the starting value already matches, so there the returned true is
        // the real check.
        Sens back = Sens::DebutEnHaut;
        ASSERT_TRUE(sens_from(sens_text(s), back));
        EXPECT_EQ(back, s);
    }
    // Starts away from DebutEnHaut so that a refused text that still wrote that direction would
    // show: a failure must leave the output as it was.
    Sens x = Sens::DebutEnBas;
    EXPECT_FALSE(sens_from("en-haut", x));
    EXPECT_FALSE(sens_from("", x));
    EXPECT_EQ(x, Sens::DebutEnBas);
}
