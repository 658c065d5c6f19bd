/*
 * Replaces files by way of a temporary and lists a folder's files by suffix. The whole-string
 * write is the piecewise one with a single piece, so both go through the same order: write, fsync,
 * permissions, close, rename. Until the rename, nothing done here changes the target.
 */
#include "app/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grivo {

namespace {
bool ends_with_ignoring_case(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           strncasecmp(s.c_str() + s.size() - suffix.size(), suffix.c_str(), suffix.size()) == 0;
}
} // namespace

bool write_file_atomically_by_pieces(const std::string& path,
                                     const std::function<bool(const PieceWriter&)>& produce) {
    // The temporary goes in the target's own folder because rename cannot cross file systems.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temporary =
        (slash == std::string::npos ? std::string("./") : folder) + ".grivo-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool written = true;
    const PieceWriter write = [fd, &written](const char* data, std::size_t size) {
        std::size_t done = 0;
        // A short write resumes from `done`. The first failure clears `written`, after which each
        // later piece is refused without touching the file.
        while (written && done < size) {
            const ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            if (written) done += static_cast<std::size_t>(n);
        }
        return written;
    };
    // Testing `written` again stops the rename even when `produce` ignored a refused piece and
    // returned true.
    bool ok = produce(write) && written;
    ok = ok && ::fsync(fd) == 0;
    // The new file keeps the permissions a plain creation would give (mkstemp makes it 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // An existing target passes on its permission bits; a new one gets 0666 less the umask, so 022
    // gives 0644.
    struct stat previous {};
    const mode_t mode =
        ::stat(path.c_str(), &previous) == 0 ? (previous.st_mode & 07777) : (0666 & ~mask);
    ok = ::fchmod(fd, mode) == 0 && ok;
    // The call stands before `&& ok` so that the descriptor is closed after a failure too.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool write_file_atomically(const std::string& path, const std::string& bytes) {
    return write_file_atomically_by_pieces(
        path, [&bytes](const PieceWriter& write) { return write(bytes.data(), bytes.size()); });
}

std::vector<std::string> files_with_suffix(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !ends_with_ignoring_case(name, suffix)) continue;
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file is listed.
        if (::stat((base + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    // Names that differ only in case fall back to byte order, which keeps the result independent
    // of readdir's order.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace grivo
