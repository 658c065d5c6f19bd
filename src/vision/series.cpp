/*
 * Turns a series of image files into one reading of a book, and lists a folder's images in
 * number-aware order. Worker threads read the images independently while the calling thread
 * reports progress; the workers share an atomic index, the result slots and two counters kept
 * under one mutex. Once they are joined, a single thread looks for a refused image, then for a
 * stop, then joins neighbours in order and stitches the whole. Each refusal returns early with its
 * kind and reason in the book.
 */
#include "vision/series.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace grivo::vision {

namespace {

constexpr int kMostThreads = 4; // each image read holds its pixels: four at a time at most

// The processors this thread is allowed to run on, which can be fewer than the machine has. The
// fallback may answer 0 when the count is unknown, hence the floor of 1.
int processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::string base_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// "l'image 3 (pli3.png)"
std::string image_named(const SeriesReading& s, int k) {
    return "l'image " + std::to_string(k + 1) + " (" + s.names[static_cast<std::size_t>(k)] + ")";
}

// k counts from 0 and is the earlier image of the pair, so k = 2 speaks of images 3 and 4.
std::string join_refusal(const SeriesReading& s, int k, const Join& j, double at_mm) {
    const std::string a = image_named(s, k), b = image_named(s, k + 1);
    const std::string n = std::to_string(k + 1), m = std::to_string(k + 2);
    std::string why;
    switch (j.kind) {
    case Jonction::SansTrous:
        why = "trop peu de trous dans les 20 derniers millimètres de l'image " + n +
              " pour les retrouver dans l'image " + m;
        break;
    case Jonction::Ambigue:
        why = "les trous de la fin de l'image " + n +
              " se retrouvent à plusieurs places de l'image " + m;
        break;
    case Jonction::Differente:
    // Faite only completes the switch: read_series asks for a reason only when the join is not
    // ok().
    case Jonction::Faite:
        why = "les trous de la fin de l'image " + n + " ne se retrouvent pas au début de l'image " +
              m + " (il faut 20 mm de recouvrement au moins, les images dans l'ordre du livre)";
        break;
    }
    return "Jonction impossible entre " + a + " et " + b + ", vers " +
           std::to_string(std::lround(at_mm)) + " mm du début du livre : " + why;
}

// Names compared with the numbers in them read as numbers.
bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            std::string x = a.substr(i, ei - i), y = b.substr(j, ej - j);
            // Without leading zeros the longer number is the greater, so runs of any length
            // compare with no overflow: "2" is shorter than "10". A run of zeros alone becomes
            // empty, find_first_not_of then giving npos, which min brings back to the size.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name at least is used up here, so the shorter remainder is empty: "pli" comes before
    // "pli2".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    // Names that differ only by leading zeros, such as "pli02" and "pli2", still need a fixed
    // order.
    return a < b;
}

} // namespace

SeriesReading read_series(const std::vector<std::string>& paths, const Instrument& in, Sens sens,
                          const SeriesOptions& options) {
    SeriesReading out;
    for (const std::string& p : paths)
        out.names.push_back(base_name(p));
    if (!in.ok()) {
        out.book.echec = Echec::Reglages;
        out.book.refus = in.refus;
        return out;
    }
    if (paths.empty()) {
        out.book.echec = Echec::Image;
        out.book.refus = "Aucune image à lire";
        return out;
    }

    // Each image alone, several at a time; the caller hears of each on its own thread.
    const int total = static_cast<int>(paths.size());
    // Sized before any worker starts: the slots never move, and each worker fills the one whose
    // index it took.
    out.images.resize(paths.size());
    std::atomic<int> next{0};
    std::atomic<bool> refused{false};
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0, finished = 0; // images read, workers that have left
    auto stopped = [&] { return refused.load() || (options.stop && options.stop->load()); };
    auto work = [&] {
        while (!stopped()) {
            // Each index goes to one worker, in rising order; the counter may run past total, so
            // it is checked before use.
            const int k = next++;
            if (k >= total) break;
            Reading r = read_book(paths[static_cast<std::size_t>(k)], in, sens, options.limits);
            if (!r.ok()) refused = true; // the series is refused: no other image starts
            std::lock_guard<std::mutex> lock(mutex);
            out.images[static_cast<std::size_t>(k)] = std::move(r);
            ++done;
            changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        changed.notify_all();
    };
    // With 8 processors and 3 images, 3 threads. The upper bound is at least 1 because an empty
    // series has already returned.
    const int threads = std::clamp(options.threads > 0 ? options.threads : processors(), 1,
                                   std::min(kMostThreads, total));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (int told = 0;;) {
            // Several images may finish during one call to progress: told can go from 1 straight
            // to 3.
            changed.wait(lock, [&] { return done > told || finished == threads; });
            if (done == told) break; // every worker has left
            told = done;
            if (options.progress) {
                // Unlocked during the call, so that a slow caller does not keep the workers from
                // storing their images.
                lock.unlock();
                options.progress(told, total);
                lock.lock();
            }
        }
    }
    // The workers use this function's locals by reference, and out.images is read below without
    // the lock: both need them ended.
    for (std::thread& t : workers)
        t.join();

    // Indices were taken in order and an image once taken is read to its end, so those before a
    // refused one were read too: the first refusal in the book's order is reported, whichever
    // thread finished first. It takes precedence over a stop.
    for (int k = 0; k < total; ++k) {
        const Reading& r = out.images[static_cast<std::size_t>(k)];
        if (r.ok()) continue;
        out.failed = k;
        out.book.echec = r.echec;
        out.book.refus = "Image " + std::to_string(k + 1) + " (" +
                         out.names[static_cast<std::size_t>(k)] + ") : " + r.refus;
        return out;
    }
    // A stop set after the last image was read still counts here; the joining below no longer
    // looks at it.
    if (options.stop && options.stop->load()) {
        out.book.echec = Echec::Interrompue;
        out.book.refus = "Lecture interrompue";
        return out;
    }
    if (total == 1) {
        out.offsets = {0};
        out.book = out.images.front();
        return out;
    }

    // The images joined one after the other.
    out.offsets = {0};
    for (int k = 0; k + 1 < total; ++k) {
        const Reading& a = out.images[static_cast<std::size_t>(k)];
        const Join j = join_of(a, out.images[static_cast<std::size_t>(k + 1)], in);
        out.joins.push_back(j);
        if (!j.ok()) {
            out.failed = k;
            out.book.echec = Echec::Jonction;
            // The end of the earlier image, along the book: offset 1750 and end step 1000, at 2 mm
            // a step, give 5500 mm.
            const double at = (static_cast<double>(out.offsets.back()) + a.end_step) * in.pas_mm;
            out.book.refus = join_refusal(out, k, j, at);
            return out;
        }
        // Each join is relative to the image before, so offsets add up: joins of 900 and 850 give
        // 0, 900, 1750.
        out.offsets.push_back(out.offsets.back() + j.offset);
    }
    out.book = stitched(out.images, out.offsets, in);
    return out;
}

std::vector<std::string> images_in_folder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // An entry whose type cannot be read is skipped; the increment that follows resets the
        // error, so the listing goes on.
        if (!it->is_regular_file(error)) continue;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tif" || ext == ".tiff")
            names.push_back(name);
    }
    // A directory is listed in no particular order, and read_series takes the order of its paths
    // as the book's.
    std::sort(names.begin(), names.end(), natural_less);
    std::vector<std::string> out;
    for (const std::string& n : names)
        out.push_back((std::filesystem::path(folder) / n).string());
    return out;
}

} // namespace grivo::vision
