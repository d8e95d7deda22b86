/*
 * Runs the command line: it parses the arguments, answers a request for the preset list or the
 * help, and otherwise renders one file. Only requested text goes to stdout; progress, errors and
 * the closing message go to stderr. The exit code is 0 on success and 1 on an error.
 */
#include "RenderJob.h"
#include "RenderPresets.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    // Has to outlive the processor that renderFile creates and destroys.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderArguments (arguments);
    // Both requests come back without options, so they are handled before missing options count as
    // an error.
    if (parsed.listPresetsAsked)
    {
        juce::String unreadable;
        std::fputs (presetListing (unreadable).toRawUTF8(), stdout);
        std::fputs (unreadable.toRawUTF8(), stderr);
        return 0;
    }
    if (parsed.helpAsked)
    {
        std::fputs (renderUsage().toRawUTF8(), stdout);
        return 0;
    }
    if (! parsed.options)
    {
        std::fprintf (stderr, "mirvane-render: %s\n\n%s", parsed.error.toRawUTF8(), renderUsage().toRawUTF8());
        return 1;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    bool progressShown = false;
    const auto error = renderFile (*parsed.options, [started, &progressShown] (double done)
    {
        // Only long renders report progress; short ones finish before anyone would look.
        if (juce::Time::getMillisecondCounterHiRes() - started > 2000.0)
        {
            // The carriage return makes each figure overwrite the last.
            std::fprintf (stderr, "\r%3d %%", (int) (done * 100.0));
            progressShown = true;
        }
    });

    if (error.isNotEmpty())
    {
        // An error starts on a line of its own, after the progress figure if one is showing.
        std::fprintf (stderr, "%smirvane-render: %s\n", progressShown ? "\n" : "", error.toRawUTF8());
        return 1;
    }

    // Starts over the progress figure; "wrote" is as long as "100 %", so nothing of it remains.
    std::fprintf (stderr, "\rwrote %s\n", parsed.options->output.getFullPathName().toRawUTF8());
    return 0;
}
