// What the editor costs on the message thread: one paint of the repeat view with every
// repeat in use, a refresh that finds nothing new, and one knob. Run by hand under a display:
//   xvfb-run -a build/test/bench/mirvane-view-bench
#include "editor/MirvaneLook.h"
#include "editor/Typefaces.h"
#include "views/RepeatView.h"

#include <benchmark/benchmark.h>

namespace
{
void setPlain (MirvaneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// 64 + 64 repeats at 250 ms, a drawn pitch on every one, the view on its PITCH page with the
// mouse over a repeat (readout and bubble on).
struct BusyRepeatView
{
    BusyRepeatView()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        for (const auto& [id, value] : { std::pair<const char*, float> { "sync", 0.0f }, { "timeL", 150.0f },
                                         { "timeR", 150.0f }, { "repeatsL", 64.0f }, { "repeatsR", 64.0f },
                                         { "linkShape", 0.0f }, { "stackPitch", 1.0f } })
            setPlain (processor, id, value);

        juce::Random random (1);
        for (int channel = 0; channel < 2; ++channel)
        {
            PitchSteps steps;
            for (auto& step : steps)
                step = random.nextInt (7) - 3;
            processor.setPitch (steps.data(), channel);
        }

        view.setSize (888, 240);
        view.setPitchMode (true);
        view.refresh();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> over { 400.0f, 100.0f };
        view.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), over, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          &view, &view, now, over, now, 1, false });
    }

    MirvaneProcessor processor;
    RepeatView view { processor };
};

void repeatViewPaint (benchmark::State& state)
{
    BusyRepeatView busy;
    juce::Image image (juce::Image::ARGB, 888, 240, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        busy.view.paint (g);
    }
}

void repeatViewRefreshUnchanged (benchmark::State& state)
{
    BusyRepeatView busy;
    for (auto _ : state)
        busy.view.refresh();
}

void knobPaint (benchmark::State& state)
{
    MirvaneLook look;
    juce::Slider slider;
    slider.getProperties().set ("minText", "MONO");
    slider.getProperties().set ("maxText", "WIDE");
    juce::Image image (juce::Image::ARGB, 96, 92, true, juce::SoftwareImageType());
    const float pi = juce::MathConstants<float>::pi;
    for (auto _ : state)
    {
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 96, 92, 0.63f, 1.2f * pi, 2.8f * pi, slider);
    }
}

BENCHMARK (repeatViewPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (repeatViewRefreshUnchanged)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobPaint)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    useDejaVuTypefaces();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
