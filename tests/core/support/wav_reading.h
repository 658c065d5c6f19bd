#pragma once
// A 16-bit PCM WAV file read back: its header's fields and its samples.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace grivo::test {

// The little-endian number of `n` bytes at `at`.
inline unsigned little_endian(const std::string& d, std::size_t at, int n) {
    unsigned v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
    return v;
}

struct WavRead {
    bool riff = false; // "RIFF", "WAVEfmt " and "data" where they belong
    unsigned riff_size = 0, format = 0, channels = 0, rate = 0, byte_rate = 0, block = 0, bits = 0,
             data_size = 0;
    std::vector<std::int16_t> samples; // interleaved, as many as follow the header
};

inline WavRead read_wav(const std::string& bytes) {
    WavRead w;
    if (bytes.size() < 44) return w;
    w.riff = bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 8, "WAVEfmt ") == 0 &&
             bytes.compare(36, 4, "data") == 0;
    w.riff_size = little_endian(bytes, 4, 4);
    w.format = little_endian(bytes, 20, 2);
    w.channels = little_endian(bytes, 22, 2);
    w.rate = little_endian(bytes, 24, 4);
    w.byte_rate = little_endian(bytes, 28, 4);
    w.block = little_endian(bytes, 32, 2);
    w.bits = little_endian(bytes, 34, 2);
    w.data_size = little_endian(bytes, 40, 4);
    for (std::size_t at = 44; at + 2 <= bytes.size(); at += 2)
        w.samples.push_back(static_cast<std::int16_t>(little_endian(bytes, at, 2)));
    return w;
}

inline WavRead read_wav_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return read_wav({std::istreambuf_iterator<char>(in), {}});
}

} // namespace grivo::test
