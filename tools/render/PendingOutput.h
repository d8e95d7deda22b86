#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The output file while it is being written: a temporary file of our own (short, unique,
// created exclusively) in the output's folder, moved into place only once every write, the
// final flush and the header rewrite have succeeded. Whatever goes wrong, the temporary file
// is removed and the output is left as it was.
class PendingOutput
{
public:
    // Creates the temporary file. On failure returns null and says why in `error`.
    static std::unique_ptr<PendingOutput> create (const juce::File& output, juce::String& error);
    ~PendingOutput();

    // A stream onto the temporary file for a writer to own; it notes any write that fails.
    std::unique_ptr<juce::OutputStream> stream();

    // Flushes and closes the file and moves it into place (call once the writer is gone).
    // Empty on success, otherwise what went wrong.
    juce::String commit();

    PendingOutput (const PendingOutput&) = delete;
    PendingOutput& operator= (const PendingOutput&) = delete;

private:
    PendingOutput (const juce::File& output, const juce::File& temporary);

    juce::File output, temporary;
    std::unique_ptr<juce::FileOutputStream> file;
    bool writeFailed = false;
    bool committed = false;
};
