#include "AllocationCounter.h"
#include "ProcessorHarness.h"
#include "views/EqView.h"
#include "views/RepeatView.h"
#include "views/ScopeView.h"

#include <gtest/gtest.h>

// One editor tick refreshes all three views; when nothing changes it allocates nothing. (Off
// the screen the EQ view skips its analysis, which the last block measures on its own: on the
// screen the window system's repaint bookkeeping would be counted too.)
TEST (ViewsTick, AnUneventfulTickAllocatesNothing)
{
    ProcessorHarness h;
    RepeatView repeats (*h.processor);
    EqView eq (*h.processor);
    ScopeView scope (*h.processor);
    for (juce::Component* view : { static_cast<juce::Component*> (&repeats), static_cast<juce::Component*> (&eq),
                                   static_cast<juce::Component*> (&scope) })
    {
        view->setSize (888, 240);
        view->setVisible (true);
    }

    auto tick = [&] {
        const auto timing = h.processor->computeTiming();
        repeats.refresh();
        eq.refresh();
        scope.update (timing);
    };
    tick();

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    long allocations = 0;
    for (int i = 0; i < 20; ++i)
    {
        block.clear();
        block.setSample (0, 0, 0.5f);
        h.processor->processBlock (block, midi);
        AllocationCounter counter;
        tick();
        allocations += counter.count();
    }

    EqSpectrum spectrum;
    {
        block.setSample (0, 0, 0.5f);
        h.processor->processBlock (block, midi);
        AllocationCounter counter;
        spectrum.take (h.processor->analyserInput);
        spectrum.analyse();
        allocations += counter.count();
    }
#if ! MIRVANE_SANITIZED
    EXPECT_EQ (allocations, 0);
#endif
}
