#include "configurar/WriteSettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/UserError.h"

namespace {
[[noreturn]] void Fail(const std::string& path, int error) {
    throw UserError("No se pudo guardar el archivo «" + path + "»: " + std::strerror(error));
}

// The folder part of path with its final slash, empty for a bare file name.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

void WriteSettingsFile(const std::string& path, const std::string& bytes) {
    // The temporary file sits beside the target, so the rename stays within one file system.
    const std::string folder = FolderOf(path);
    const std::string pattern = folder + "." + path.substr(folder.size()) + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');

    const int fd = mkstemp(temp.data());
    if (fd < 0) Fail(path, errno);
    auto failAndClean = [&](int error, bool open) {
        if (open) close(fd);
        unlink(temp.data());
        Fail(path, error);
    };

    // The new file gets the old one's permissions, or those of a freshly created file.
    struct stat old {};
    mode_t mode;
    if (stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) failAndClean(errno, true);

    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failAndClean(errno, true);
        }
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0) failAndClean(errno, true);
    if (close(fd) != 0) failAndClean(errno, false);
    if (std::rename(temp.data(), path.c_str()) != 0) failAndClean(errno, false);

    // Makes the rename itself durable; the file is already complete either way.
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
