/*
 * Checks the fixed answers a host gets from a newly built processor, before any audio is prepared,
 * and which channel layouts it takes. The first test reads identity, tail, programs, buses and
 * starting tempo; the second asks about layouts without applying them.
 */
#include "processor/MirvaneProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, IdentityTailProgramsAndMidi)
{
    MirvaneProcessor processor;
    EXPECT_EQ (processor.getName(), "Mirvane");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 20.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    // 0 stands for no tempo from the host, and tempoInUse() then gives 120, the default of the
    // tempo parameter.
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 0.0) << "no host tempo yet";
    EXPECT_DOUBLE_EQ (processor.tempoInUse().bpm, 120.0);
    EXPECT_DOUBLE_EQ (processor.engineSampleRate.load(), 48000.0);

    // With a single program, choosing or renaming another has no effect, and an index out of range
    // still gets the same name.
    processor.setCurrentProgram (5);
    processor.changeProgramName (3, "x");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (3), "Default");
}

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    // Matching is not enough: LCR, quadraphonic and disabled pairs match and are still refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    MirvaneProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // One bus each way, as the processor has; JUCE turns down a different number of buses
        // before the processor's own rule is asked.
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
