// What the editor costs on the message thread: one paint of the repeat view with every
// repeat in use, a refresh that finds nothing new, one knob, the EQ view's analysis and paint,
// the scope over its longest sweep, and the whole window: an idle tick, a full paint of each
// page at 100 and 200 %, and opening it. Then what the open window costs while audio plays:
// the window on screen, noise played in real time on a thread of its own, the process's CPU
// time less that thread's, on each page at 100 and 200 % (MIRVANE_WINDOW_SECONDS each, 15
// unless set; 0 leaves it out; MIRVANE_WINDOW_PAGE picks one page, MIRVANE_WINDOW_SIZE 100 or
// 200 one size). Run by hand under a display:
//   xvfb-run -a -s "-screen 0 3840x2160x24" build/test/bench/mirvane-view-bench
#include "editor/MirvaneEditor.h"
#include "look/MirvaneLook.h"
#include "look/Typefaces.h"
#include "HostWindow.h"
#include "OnScreen.h"
#include "views/EqView.h"
#include "views/RepeatView.h"
#include "views/ScopeView.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <ctime>

namespace
{
void setPlain (MirvaneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void hover (juce::Component& view, juce::Point<float> over)
{
    const auto now = juce::Time::getCurrentTime();
    view.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), over, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                      &view, &view, now, over, now, 1, false });
}

// One paint per iteration with JUCE's software renderer, as the window would draw it.
void timePaints (benchmark::State& state, juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }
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
        view.setLane (RepeatLane::pitch);
        view.refresh();
        hover (view, { 400.0f, 100.0f });
    }

    MirvaneProcessor processor;
    RepeatView view { processor };
};

void repeatViewPaint (benchmark::State& state)
{
    BusyRepeatView busy;
    timePaints (state, busy.view);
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

// All six bands on (mixed types, 48 dB/oct cuts), a spectrum of noise and tones, a band hovered
// with its readout showing.
struct BusyEqView
{
    BusyEqView()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        const struct { int type; float freq, gain, q; int slope; } bands[] = {
            { lowCutBand, 40.0f, 0.0f, 0.7071f, 3 }, { lowShelfBand, 120.0f, 3.0f, 0.7071f, 2 }, { bellBand, 900.0f, -4.0f, 1.4f, 2 },
            { notchBand, 3000.0f, 0.0f, 4.0f, 2 }, { tiltShelfBand, 6000.0f, 2.0f, 0.7f, 2 }, { highCutBand, 14000.0f, 0.0f, 0.7071f, 3 },
        };
        for (int b = 0; b < 6; ++b)
        {
            const juce::String id = "pre" + juce::String (b + 1);
            setPlain (processor, id + "Type", (float) bands[b].type);
            setPlain (processor, id + "Freq", bands[b].freq);
            setPlain (processor, id + "Gain", bands[b].gain);
            setPlain (processor, id + "Q", bands[b].q);
            setPlain (processor, id + "Slope", (float) bands[b].slope);
            setPlain (processor, id + "On", 1.0f);
        }

        view.setSize (888, 240);
        showOnScreen (view);
        juce::Random random (2);
        for (int tick = 0; tick < 10; ++tick)
            feed (random);
        hover (view, EqGeometry { 888.0f, 240.0f }.bandHandle (processor.getEqBands (0)[2]));
    }

    // One tick's worth of signal (800 samples at 48 kHz), then the editor's refresh.
    void feed (juce::Random& random)
    {
        for (size_t i = 0; i < tickSamples.size(); ++i)
            tickSamples[i] = 0.2f * (random.nextFloat() - 0.5f) + 0.3f * std::sin (0.0287f * (float) (phase++));
        const float* channels[] { tickSamples.data() };
        processor.analyserInput.push (channels, 1, (int) tickSamples.size());
        view.refresh();
    }

    MirvaneProcessor processor;
    EqView view { processor };
    std::vector<float> tickSamples = std::vector<float> (800);
    long phase = 0;
};

void eqViewRefresh (benchmark::State& state)
{
    BusyEqView busy;
    juce::Random random (3);
    for (auto _ : state)
        busy.feed (random);
}

// A paint of the whole view after each spectrum frame (two ticks of signal, not timed): the
// curve moves everywhere, as with noise; the window itself paints only where it moved.
void eqViewPaint (benchmark::State& state)
{
    BusyEqView busy;
    juce::Random random (3);
    juce::Image image (juce::Image::ARGB, busy.view.getWidth(), busy.view.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        state.PauseTiming();
        busy.feed (random);
        busy.feed (random);
        state.ResumeTiming();
        juce::Graphics g (image);
        busy.view.paint (g);
    }
}

// The longest sweep: 63000 frames (23 s of span at 192 kHz), written in full.
void scopeUpdateAndPaint (benchmark::State& state)
{
    MirvaneProcessor processor;
    processor.engineSampleRate = 192000.0;
    ScopeView scope (processor);
    scope.setSize (888, 130);
    DelayTiming timing;
    timing.left = { 6700.0, 3 };
    timing.right = timing.left;
    scope.update (timing);
    juce::Random random (4);
    for (int frame = 0; frame < ScopeView::maxFrames; ++frame)
    {
        for (int i = 0; i < LevelFrameFifo::samplesPerFrame; ++i)
            processor.levelFrames.addSample (random.nextFloat() - 0.5f, 0.5f * (random.nextFloat() - 0.5f), 1);
        if (frame % 8192 == 0)
            scope.update (timing);
    }
    scope.update (timing);

    juce::Image image (juce::Image::ARGB, 888, 130, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        scope.update (timing);
        juce::Graphics g (image);
        scope.paint (g);
    }
    state.counters["sweepFrames"] = scope.length();
}

// The analyser's transform, both ways it could be done: JUCE's own FFT and FFTW (used).
void spectrumTransformJuce (benchmark::State& state)
{
    juce::dsp::FFT fft (13);
    std::vector<float> data (16384, 0.25f);
    for (auto _ : state)
    {
        std::fill (data.begin(), data.begin() + 8192, 0.25f);
        fft.performFrequencyOnlyForwardTransform (data.data(), true);
        benchmark::DoNotOptimize (data.data());
    }
}

void spectrumTransformFftw (benchmark::State& state)
{
    FftScratch scratch (8192);
    FftPlan plan (8192, scratch);
    std::vector<float> magnitudes (4097);
    for (auto _ : state)
    {
        std::fill (plan.timeData(), plan.timeData() + 8192, 0.25f);
        plan.forward();
        for (int k = 0; k <= 4096; ++k)
            magnitudes[(size_t) k] = std::abs (plan.bins()[k]);
        benchmark::DoNotOptimize (magnitudes.data());
    }
}

BENCHMARK (eqViewRefresh)->Unit (benchmark::kMillisecond);
BENCHMARK (eqViewPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (scopeUpdateAndPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (spectrumTransformJuce)->Unit (benchmark::kMillisecond);
BENCHMARK (spectrumTransformFftw)->Unit (benchmark::kMillisecond);
BENCHMARK (repeatViewPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (repeatViewRefreshUnchanged)->Unit (benchmark::kMicrosecond);
BENCHMARK (knobPaint)->Unit (benchmark::kMillisecond);
// The window over a processor that has played a second of noise (scope and spectrum full),
// six Pre EQ bands on.
struct BusyWindow
{
    BusyWindow()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        const int types[6] = { 3, 0, 1, 7, 2, 4 };
        for (int band = 0; band < 6; ++band)
        {
            setPlain (processor, eqParamId (0, band, "On"), 1.0f);
            setPlain (processor, eqParamId (0, band, "Type"), (float) types[band]);
            setPlain (processor, eqParamId (0, band, "Gain"), 4.0f);
        }
        editor = std::make_unique<MirvaneEditor> (processor);
        showOnScreen (*editor);
        juce::Random random (3);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 94; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);
            processor.processBlock (block, midi);
            editor->tick();
        }
    }

    MirvaneProcessor processor;
    std::unique_ptr<MirvaneEditor> editor;
};

// A tick on the LEVEL page when nothing has changed since the last one.
void editorIdleTick (benchmark::State& state)
{
    BusyWindow window;
    window.editor->setPage (0);
    window.editor->tick();
    for (auto _ : state)
        window.editor->tick();
}

// The whole window, every component, as the software renderer draws it on a page (first
// argument) at a size in percent (second).
void editorPaint (benchmark::State& state)
{
    BusyWindow window;
    window.editor->setPage ((int) state.range (0));
    window.editor->tick();
    const float scale = (float) state.range (1) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (920 * scale), juce::roundToInt (750 * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        window.editor->paintEntireComponent (g, false);
    }
}

// Construction and the first paint, as a host opening the window.
void editorOpen (benchmark::State& state)
{
    MirvaneProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    juce::Image image (juce::Image::ARGB, 920, 750, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        MirvaneEditor editor (processor);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }
}
} // namespace

// The largest stroke step: all 128 level points and 64 pitch steps of both channels changed,
// undone and redone (one iteration is one undo and one redo), with a host listening.
void historyUndoRedoStroke (benchmark::State& state)
{
    MirvaneProcessor processor;
    const auto before = processor.storedShapes();
    LevelCurve curve;
    PitchSteps steps;
    for (int i = 0; i < curvePointCount; ++i)
        curve[(size_t) i] = (float) (i % 17) / 17.0f;
    for (int i = 0; i < pitchSlotCount; ++i)
        steps[(size_t) i] = i % 25 - 12;
    processor.setCurve (curve.data(), -1);
    processor.setPitch (steps.data(), -1);
    processor.shapesEdited ("level stroke", before);
    for (auto _ : state)
    {
        processor.history.undo();
        processor.history.redo();
    }
    state.counters["bytes per step"] = (double) processor.history.bytes();
}

BENCHMARK (historyUndoRedoStroke)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorIdleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorPaint)->ArgsProduct ({ { 0, 1, 2, 3 }, { 100, 200 } })->Unit (benchmark::kMillisecond);

// JUCE's own blocking dispatch, which its Standalone loop runs: it sleeps in poll() until the
// window, a timer or a posted message has something to do.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// Dispatches the window's messages for `seconds` the way a host's event loop does, asleep until
// there is work. runDispatchLoopUntil() instead polls every millisecond when nothing is
// pending, which no host does, and its wake-ups cost more than a quiet window.
void runMessagesFor (double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Percent of a core the open window takes on `page` at `size` while noise plays for `seconds`.
double openWindowCost (int page, float size, double seconds)
{
    MirvaneProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    MirvaneEditor editor (processor);
    editor.screen = [] { return juce::Rectangle<int> (0, 0, 1 << 15, 1 << 15); };
    editor.pickWindowSize (size);
    editor.setPage (page);
    HostWindow window (editor);
    showOnScreen (window);

    std::atomic<bool> playing { true };
    std::atomic<double> audioCpu { 0.0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (5);
        const auto period = std::chrono::duration<double> (blockSize / rate);
        auto next = std::chrono::steady_clock::now();
        while (playing)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
            processor.processBlock (block, midi);
            audioCpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    });

    runMessagesFor (1.0);  // the scope and spectrum fill
    const double processBefore = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID), audioBefore = audioCpu;
    const auto wallBefore = std::chrono::steady_clock::now();
    runMessagesFor (seconds);
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    const double windowCpu = (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processBefore) - (audioCpu - audioBefore);
    playing = false;
    audio.join();
    window.removeFromDesktop();
    return 100.0 * windowCpu / wall;
}

void reportOpenWindowCost (double seconds)
{
    std::printf ("\nThe open window while audio plays (%.0f s each): percent of a core, audio thread excluded\n", seconds);
    std::printf ("  %-8s %8s %8s\n", "page", "100 %", "200 %");
    const char* pages[] = { "LEVEL", "PITCH", "PRE EQ", "POST EQ" };
    const auto only = juce::SystemStats::getEnvironmentVariable ("MIRVANE_WINDOW_PAGE", "");
    const auto onlySize = juce::SystemStats::getEnvironmentVariable ("MIRVANE_WINDOW_SIZE", "");
    for (int page = 0; page < 4; ++page)
    {
        if (only.isNotEmpty() && only.getIntValue() != page)
            continue;
        const double normal = onlySize.isEmpty() || onlySize == "100" ? openWindowCost (page, 1.0f, seconds) : 0.0;
        const double large = onlySize.isEmpty() || onlySize == "200" ? openWindowCost (page, 2.0f, seconds) : 0.0;
        std::printf ("  %-8s %7.1f %% %7.1f %%\n", pages[page], normal, large);
        std::fflush (stdout);
    }
}
} // namespace
BENCHMARK (editorOpen)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const DejaVuTypefaces typefaces;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The window's size is picked here: the user's own settings stay as they are.
    const juce::TemporaryFile settings;
    setenv ("XDG_CONFIG_HOME", settings.getFile().getFullPathName().toRawUTF8(), 1);
    const auto seconds = juce::SystemStats::getEnvironmentVariable ("MIRVANE_WINDOW_SECONDS", "15").getDoubleValue();
    if (seconds > 0.0)
        reportOpenWindowCost (seconds);
    settings.getFile().deleteRecursively();
    return 0;
}
