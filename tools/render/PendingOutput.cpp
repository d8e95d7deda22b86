/*
 * Writes through a temporary file and renames it over the output at the end. The stream handed out
 * reports into the writeFailed flag of its PendingOutput, so a failure during the writer's
 * destruction is still known when commit looks. The order is create, stream, destroy the writer,
 * commit; without a successful commit the destructor deletes the temporary file.
 */
#include "PendingOutput.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Passes everything on to the file and remembers any failure, including those of the header
// a WAV writer rewrites when it is destroyed, after the caller could otherwise look.
class CheckedStream : public juce::OutputStream
{
public:
    // Both references point into the PendingOutput, so the stream must not be used after commit or
    // after that object is gone.
    CheckedStream (juce::FileOutputStream& file, bool& failure) : target (file), failed (failure) {}

    void flush() override
    {
        // FileOutputStream::flush returns nothing, so the outcome is read from the status.
        target.flush();
        note (target.getStatus().wasOk());
    }
    bool setPosition (juce::int64 position) override { return note (target.setPosition (position)); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t bytes) override { return note (target.write (data, bytes)); }

private:
    bool note (bool ok)
    {
        // Once set, the flag stays set: a later write that succeeds cannot hide an earlier
        // failure.
        failed = failed || ! ok;
        return ok;
    }

    juce::FileOutputStream& target;
    bool& failed;
};
} // namespace

std::unique_ptr<PendingOutput> PendingOutput::create (const juce::File& output, juce::String& error)
{
    // Caught before rendering; the temporary file would be created beside the folder without
    // trouble, and the clash would surface only at the move.
    if (output.isDirectory())
    {
        error = "the output " + output.getFullPathName() + " is a folder: give the name of a file to write";
        return nullptr;
    }

    auto pattern = output.getParentDirectory().getChildFile (".mirvane-XXXXXX").getFullPathName().toStdString();
    // mkstemp replaces the X characters in place, so pattern holds the real name afterwards.
    const int descriptor = mkstemp (pattern.data());
    if (descriptor < 0)
    {
        error = "cannot write " + output.getFullPathName() + ": cannot create a file in its folder";
        return nullptr;
    }
    // mkstemp makes the file private; the result gets the permissions any new file would.
    const mode_t mask = umask (0);
    // The mask can only be read by setting it, so the old one is put back at once.
    umask (mask);
    // With a mask of 022 this gives 0644.
    fchmod (descriptor, 0666 & ~mask);
    close (descriptor);

    // From here on the destructor removes the temporary file, also on the return below.
    std::unique_ptr<PendingOutput> pending (new PendingOutput (output, juce::File (juce::String (pattern))));
    if (! pending->file->openedOk())
    {
        error = "cannot write " + output.getFullPathName();
        return nullptr;
    }
    return pending;
}

PendingOutput::PendingOutput (const juce::File& out, const juce::File& temp)
    : output (out), temporary (temp), file (std::make_unique<juce::FileOutputStream> (temp))
{
}

PendingOutput::~PendingOutput()
{
    // Closes the file before it is deleted.
    file.reset();
    if (! committed)
        temporary.deleteFile();
}

std::unique_ptr<juce::OutputStream> PendingOutput::stream()
{
    return std::make_unique<CheckedStream> (*file, writeFailed);
}

juce::String PendingOutput::commit()
{
    file->flush();
    const bool complete = ! writeFailed && file->getStatus().wasOk();
    // The file is closed before the move, and on failure the move is skipped, so an existing
    // output stays untouched.
    file.reset();
    if (! complete)
        return "writing " + output.getFullPathName() + " failed (disk full?): nothing was written";
    if (! temporary.moveFileTo (output))
        return "cannot move the result to " + output.getFullPathName();
    committed = true;
    return {};
}
