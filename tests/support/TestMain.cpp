// Runs every test inside a JUCE environment and makes JUCE's own complaints count:
// an assertion or a leak report is only logged by JUCE, so it would otherwise pass unseen.
#include "TestArguments.h"
#include "look/Typefaces.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<bool> testsFinished { false };

class FailingLogger final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (! message.startsWith ("JUCE Assertion failure"))
            return;

        // Leak reports arrive from static destructors, after the test results are printed.
        if (testsFinished)
            std::_Exit (EXIT_FAILURE);

        ADD_FAILURE() << message;
    }
};
} // namespace

std::vector<std::string>& testArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

int main (int argc, char** argv)
{
    // The user's own settings and presets stay out of every test, and no test leaves files there.
    const juce::TemporaryFile userFiles;
    userFiles.getFile().createDirectory();
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        setenv (variable, userFiles.getFile().getChildFile (variable).getFullPathName().toRawUTF8(), 1);

    // Never deleted: leak reports can arrive during static destruction.
    juce::Logger::setCurrentLogger (new FailingLogger());
    ::testing::InitGoogleTest (&argc, argv);
    for (int i = 1; i < argc; ++i)
        testArguments().emplace_back (argv[i]);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const DejaVuTypefaces typefaces;
        result = RUN_ALL_TESTS();
    }

    testsFinished = true;
    userFiles.getFile().deleteRecursively();
    return result;
}
