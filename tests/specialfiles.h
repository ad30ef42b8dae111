#pragma once

#include <QFile>
#include <QString>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// What an export may meet at the path the user chose, made in the suite's own
// folders.
namespace SpecialFiles {

// The kind of what is at the path itself (S_IFREG, S_IFLNK, S_IFCHR…), 0 for nothing.
inline mode_t typeOf(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & S_IFMT;
}

// A node of the device that takes no byte, /dev/full's; only root may make one.
inline bool makeFullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
}

// While it lives, a file of the process takes no more than `bytes` (a full
// disk, as the writer meets it), and the signal that limit sends is ignored.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
        : signalBefore(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        small.rlim_cur = bytes;
        applied = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, signalBefore);
    }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isApplied() const { return applied; }

private:
    rlimit before = {};
    void (*signalBefore)(int);
    bool applied = false;
};

} // namespace SpecialFiles
