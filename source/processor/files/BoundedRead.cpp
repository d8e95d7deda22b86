/*
 * Reads a file whole within a byte limit and returns either its content or the reason for refusal
 * in `whyNot`. The name is checked with stat before it is opened, and the descriptor is checked
 * again by the same rules, so what is read is what was judged. The text reader goes through the
 * byte reader and adds a UTF-8 check. An empty `whyNot` is the success signal that the steps after
 * the first check go by.
 */
#include "BoundedRead.h"

#include "processor/StateBlock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Reads errno, so it has to run straight after the call that failed, before another call can
// change it.
juce::String systemReason() { return juce::String (std::strerror (errno)).toLowerCase(); }

// What a stat says is wrong with the file, or nothing.
juce::String kindProblem (const struct stat& info, juce::int64 maxBytes)
{
    if (S_ISDIR (info.st_mode))
        return "it is a folder";
    if (! S_ISREG (info.st_mode))
        return "it is not a regular file";
    if ((juce::int64) info.st_size > maxBytes)
        return "it is larger than " + describeBytes (maxBytes) + " (" + describeBytes ((juce::int64) info.st_size) + ")";
    return {};
}
} // namespace

// Only exact multiples lose their fraction: 65536 gives "64 KB", 1572864 gives "1.5 MB", and 1536
// stays "1536 bytes".
juce::String describeBytes (juce::int64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return juce::String (bytes / (1024 * 1024)) + " MB";
    if (bytes >= 1024 * 1024)
        return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return juce::String (bytes / 1024) + " KB";
    return juce::String (bytes) + " bytes";
}

std::optional<juce::MemoryBlock> readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::String& whyNot)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        whyNot = systemReason();
        return std::nullopt;
    }
    // The assignment also clears whatever the caller left in `whyNot`; the tests further down need
    // it empty here.
    if (whyNot = kindProblem (info, maxBytes); whyNot.isNotEmpty())
        return std::nullopt;

    // Non-blocking, and checked again once open: the name may have been swapped for a FIFO since.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        whyNot = systemReason();
        return std::nullopt;
    }
    std::optional<juce::MemoryBlock> content;
    if (::fstat (fd, &info) != 0)
        whyNot = systemReason();
    else if (whyNot = kindProblem (info, maxBytes); whyNot.isEmpty())
    {
        // One byte more than the file holds is asked for, so a file that grew since is noticed.
        juce::MemoryBlock block ((size_t) juce::jmin (maxBytes, (juce::int64) info.st_size) + 1);
        size_t got = 0;
        while (got < block.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (block.getData()) + got, block.getSize() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                whyNot = systemReason();
                break;
            }
            if (n == 0)
                break;
            got += (size_t) n;
        }
        // A 10-byte file gets an 11-byte block: 10 bytes and then end of file is right, 11 means
        // it grew. One that shrank is accepted at its shorter length.
        if (whyNot.isEmpty() && got == block.getSize())
            whyNot = "it grew while it was read";
        if (whyNot.isEmpty())
        {
            block.setSize (got);
            content = std::move (block);
        }
    }
    ::close (fd);
    return content;
}

// Sizes are passed on as int, so `maxBytes` has to stay within that range.
std::optional<juce::String> readBoundedText (const juce::File& file, juce::int64 maxBytes, juce::String& whyNot)
{
    const auto block = readBoundedFile (file, maxBytes, whyNot);
    if (! block.has_value())
        return std::nullopt;
    const auto* text = static_cast<const char*> (block->getData());
    if (! isWellFormedUtf8 (text, (int) block->getSize()))
    {
        whyNot = "its text is not valid UTF-8";
        return std::nullopt;
    }
    return juce::String::fromUTF8 (text, (int) block->getSize());
}
