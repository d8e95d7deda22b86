/*
 * Measures what the repeat view costs when idle and how it behaves beside a running audio thread.
 * One test counts repaint requests and allocations over repeated refreshes; the other feeds random
 * mouse gestures to the view while a second thread runs processBlock on the same processor. The
 * audio thread reports through atomics, which are judged after it has been joined.
 */
#include "AllocationCounter.h"
#include "RepaintCounter.h"
#include "RepeatViewFixture.h"

#include <atomic>
#include <cmath>
#include <thread>


// A refresh that finds nothing new neither allocates nor asks for a repaint; a change does.
TEST (RepeatViewLive, IdleRefreshesNeitherAllocateNorRepaint)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    RepeatView view (*h.processor);
    view.setSize (888, 240);
    view.setVisible (true);
    // The view takes ownership of the counter, so it is not deleted here; the raw pointer is kept
    // only to read the count.
    auto* counter = new RepaintCounter();
    view.setCachedComponentImage (counter);
    // Sizing and showing the view may already have asked for repaints; from zero, the first
    // refresh must account for exactly one.
    counter->requests = 0;
    view.refresh();
    EXPECT_EQ (counter->requests, 1);

    long allocations = 0;
    for (int tick = 0; tick < 60; ++tick)
    {
        AllocationCounter allocationCounter;
        view.refresh();
        allocations += allocationCounter.count();
    }
    EXPECT_EQ (counter->requests, 1);
#if ! MIRVANE_SANITIZED
    EXPECT_EQ (allocations, 0);
#endif

    h.setFlatCurve (0.25f);
    view.refresh();
    EXPECT_EQ (counter->requests, 2) << "a changed drawing was not shown";
    h.set ("repeatsL", 12.0f);
    view.refresh();
    EXPECT_EQ (counter->requests, 3) << "a changed timing was not shown";
}

class DrawingWhilePlaying : public RepeatViewFixture
{
protected:
    // The second argument has the processor prepared, which processBlock needs before it can run.
    DrawingWhilePlaying() : RepeatViewFixture (2, true) {}
};

// The audio thread plays on while thousands of strokes are drawn, and never allocates.
TEST_F (DrawingWhilePlaying, AudioKeepsPlayingWithoutAllocating)
{
    setTiming (120.0f, 16, 90.0f, 12);
    std::atomic<bool> running { true };
    std::atomic<bool> nonFinite { false };
    std::atomic<long> audioAllocations { 0 };
    std::atomic<int> blocks { 0 };
    auto& processor = *h.processor;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            {
                // The counter's scope holds processBlock alone, so filling the buffer and checking
                // the samples are not counted.
                AllocationCounter counter;
                processor.processBlock (buffer, midi);
                audioAllocations += counter.count();
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    nonFinite = nonFinite || ! std::isfinite (buffer.getSample (c, i));
            ++blocks;
        }
    });

    juce::Random random (4);
    auto somewhere = [&] { return juce::Point<float> (random.nextFloat() * viewWidth, random.nextFloat() * viewHeight); };
    for (int stroke = 0; stroke < 2000; ++stroke)
    {
        if (stroke % 100 == 0)
        {
            view.setLane ((RepeatLane) random.nextInt (4));
            h.set ("linkShape", random.nextBool() ? 1.0f : 0.0f);
            h.set ("pingPong", random.nextBool() ? 1.0f : 0.0f);
        }
        const auto mods = random.nextInt (4) == 0 ? shiftHeld : leftHeld;
        press (somewhere(), mods);
        for (int move = 0; move < 4; ++move)
            dragTo (somewhere(), mods);
        release ({});
        if (stroke % 250 == 0)
            view.mouseDoubleClick (mouseEventAt (view, somewhere()));
    }

    // The strokes may finish first; waiting for 20 blocks ensures that the checks below rest on
    // audio that was really processed.
    while (blocks < 20)
        std::this_thread::yield();
    // Must be cleared before the join, or the audio loop would never end.
    running = false;
    audio.join();

    EXPECT_FALSE (nonFinite.load());
#if ! MIRVANE_SANITIZED
    EXPECT_EQ (audioAllocations.load(), 0);
#endif
}
