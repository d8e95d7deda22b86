#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// What one command line of mirvane-render asks for.
struct RenderOptions
{
    juce::File input;
    juce::File output;
    juce::StringPairArray settings;  // parameter ID -> value text, in the order given
    std::optional<juce::File> state;
    std::optional<juce::String> preset;  // a name or a .mirvanepreset file
    std::optional<double> tempo;
    int blockSize = 512;
    bool tail = false;
    int bitsPerSample = 24;
};

struct ParseResult
{
    std::optional<RenderOptions> options;
    juce::String error;      // set when the command line is unusable
    bool helpAsked = false;
    bool listPresetsAsked = false;
};

ParseResult parseRenderArguments (const juce::StringArray& arguments);
juce::String renderUsage();

// Renders the input file through a real MirvaneProcessor and writes the output file.
// Returns an empty string on success, otherwise a message for the user.
// `progress` receives 0..1 now and then on long renders.
juce::String renderFile (const RenderOptions& options, const std::function<void (double)>& progress = {});
