#include "WholeFileWrite.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFileWrite
{
namespace
{
constexpr mode_t newFileMode = 0644;

juce::String reasonFor (int error)
{
    switch (error)
    {
        case ENOSPC: return "the disk is full";
        case EDQUOT: return "the disk quota is used up";
        case EFBIG: return "the file would be larger than this system allows";
        case EROFS: return "the disk is read-only";
        case EACCES:
        case EPERM: return "permission denied";
        default: return juce::String (std::strerror (error)).toLowerCase();
    }
}

// Writes every byte or says why not; a write that stores nothing counts as a full disk.
int writeAll (int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto n = ::write (fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        bytes += n;
        size -= (size_t) n;
    }
    return 0;
}

// Fills the temporary file and closes it; 0 or the error that stopped it.
int fill (int fd, const char* bytes, size_t size, mode_t mode)
{
    int error = ::fchmod (fd, mode) == 0 ? 0 : errno;
    if (error == 0)
        error = writeAll (fd, bytes, size);
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;
    struct stat info {};
    if (error == 0 && ::fstat (fd, &info) != 0)
        error = errno;
    if (error == 0 && (size_t) info.st_size != size)
        error = ENOSPC;
    if (::close (fd) != 0 && error == 0)
        error = errno;
    return error;
}
// The file a link names, through any chain of links; a link whose file is gone names where
// that file would be. Not a link: the path itself.
juce::File throughLinks (const juce::File& path)
{
    struct stat info {};
    if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        return path;
    if (char* resolved = ::realpath (path.getFullPathName().toRawUTF8(), nullptr))
    {
        const juce::File file (juce::String::fromUTF8 (resolved));
        std::free (resolved);
        return file;
    }
    return path.getLinkedTarget();
}

juce::String writeTo (const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    if (target.isDirectory())
        return target.getFullPathName() + " is a folder";

    // A file that is replaced keeps its permissions.
    struct stat existing {};
    const mode_t mode = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode;

    auto pattern = folder.getChildFile (juce::String (temporaryPrefix) + "XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return reasonFor (errno);
    ::fcntl (fd, F_SETFD, FD_CLOEXEC);

    int error = fill (fd, static_cast<const char*> (data), size, mode);
    if (error == 0 && ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno;
    if (error != 0)
    {
        ::unlink (pattern.c_str());
        return reasonFor (error);
    }

    // The rename itself reaches the disk with the folder's entry.
    if (const int dir = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
    return {};
}

} // namespace

// A link (a preset shared from a synced folder) stays a link: the file it names is written, with
// the temporary beside that file, so the rename stays inside its folder.
juce::String write (const juce::File& target, const void* data, size_t size)
{
    const auto file = throughLinks (target);
    const auto problem = writeTo (file, data, size);
    if (problem.isEmpty() || file == target)
        return problem;
    return problem + " in " + file.getParentDirectory().getFullPathName() + ", where the link " + target.getFileName() + " points";
}

juce::String write (const juce::File& target, const juce::String& text)
{
    return write (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace WholeFileWrite
