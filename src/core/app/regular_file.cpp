/*
 * Opens a path only if it proves to be a regular file, and reads it whole or up to a limit. The
 * constructor does all the checking and leaves either an open descriptor or a refusal; read then
 * works on that descriptor until the end or the first error, which is remembered.
 * read_regular_file runs this sequence and turns each failure into a French reason.
 */
#include "app/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grivo {

namespace {

RegularFile::Refusal refusal_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return RegularFile::Refusal::Folder;
    if (!S_ISREG(st.st_mode)) return RegularFile::Refusal::NotRegular;
    return RegularFile::Refusal::None;
}

} // namespace

RegularFile::RegularFile(const std::string& path) {
    // Looked at before opening, then again on what was opened, in case the name changed hands
    // in between; the open itself is non-blocking so that even then a FIFO cannot hold it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        refusal_ = errno == ENOENT || errno == ENOTDIR ? Refusal::Missing : Refusal::Unreadable;
        return;
    }
    if ((refusal_ = refusal_of(st)) != Refusal::None) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refusal_ = errno == ENOENT ? Refusal::Missing : Refusal::Unreadable;
        return;
    }
    if (::fstat(fd, &st) != 0 || (refusal_ = refusal_of(st)) != Refusal::None) {
        // When fstat itself failed, refusal_ still holds None from the first check and needs a
        // reason here.
        if (refusal_ == Refusal::None) refusal_ = Refusal::Unreadable;
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode served the open only; reads go back to ordinary blocking ones.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Set last: is_open() is true only after both checks have passed, and the destructor closes
    // nothing otherwise.
    fd_ = fd;
    size_ = static_cast<long long>(st.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string RegularFile::refusal_text() const {
    switch (refusal_) {
    case Refusal::None:
        return {};
    case Refusal::Missing:
        return "fichier introuvable";
    case Refusal::Folder:
        return "c'est un dossier";
    case Refusal::NotRegular:
        return "ce n'est pas un fichier ordinaire";
    case Refusal::Unreadable:
        break;
    }
    return "lecture refusée";
}

std::size_t RegularFile::read(char* buf, std::size_t n) {
    if (fd_ < 0 || failed_) return 0;
    for (;;) {
        const ssize_t got = ::read(fd_, buf, n);
        if (got >= 0) return static_cast<std::size_t>(got);
        // A signal interrupted the call before any byte arrived, so it is simply repeated.
        if (errno == EINTR) continue;
        failed_ = true;
        return 0;
    }
}

FileBytes read_regular_file(const std::string& path, std::size_t most) {
    FileBytes r;
    RegularFile file(path);
    if (!file.is_open()) {
        r.why = file.refusal_text();
        r.refusal = file.refusal();
        return r;
    }
    char piece[64 * 1024];
    while (r.bytes.size() < most) {
        // The limit also bounds the last piece: with most = 100000, a full first piece of 65536
        // leaves at most 34464 to ask for.
        const std::size_t got = file.read(piece, std::min(sizeof piece, most - r.bytes.size()));
        if (got == 0) break;
        r.bytes.append(piece, got);
    }
    if (file.failed()) {
        // A partial content is never handed out; refusal stays None here because the file did
        // open.
        r.bytes.clear();
        r.why = "erreur de lecture";
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace grivo
