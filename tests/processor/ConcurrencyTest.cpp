/*
 * Plays noise through processBlock on a second thread while the test thread changes parameters,
 * shapes and state, then expects finite output throughout. The threads share the processor and
 * three atomics: one stops the audio loop, two carry its results back.
 */
#include "ProcessorHarness.h"
#include "RandomShapes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// The audio thread plays while another thread does what hosts and the editor do at the same
// time: automation through the parameter objects, drawing, and saving and loading state.
TEST (Concurrency, AudioKeepsPlayingWhileEverythingElseChanges)
{
    ProcessorHarness h (48000.0, 256);
    auto& processor = *h.processor;
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    std::atomic<bool> running { true };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running)
        {
            // Refilled for every block, because processBlock leaves its output in this buffer.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        nonFinite = true;
            ++blocks;
        }
    });

    juce::Random random (2);
    const auto& params = processor.getParameters();
    const auto deadline = juce::Time::getMillisecondCounter() + 1500;
    int round = 0;
    // Both conditions must be met: a slow machine runs past the 1.5 s until 50 blocks have played.
    while (juce::Time::getMillisecondCounter() < deadline || blocks < 50)
    {
        params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());

        drawRandomShapes (processor, random);

        if (++round % 20 == 0)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            // Rounds 40, 80 and so on return to the starting state; rounds 20, 60 and so on reload
            // the one just taken.
            processor.setStateInformation (round % 40 == 0 ? savedState.getData() : state.getData(),
                                           (int) (round % 40 == 0 ? savedState.getSize() : state.getSize()));
        }
    }

    running = false;
    // Joined before h is destroyed, since the thread uses its processor.
    audio.join();
    EXPECT_FALSE (nonFinite.load());
    EXPECT_GE (blocks.load(), 50);
}
