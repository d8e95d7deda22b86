// Renders the editor on each of its six pages, at a state a user might have after a few
// minutes with it (a drawn tail with some pitched repeats, two EQ bands, the scope showing a
// drum loop played through), into PNG files:
//
//   mirvane-snapshot <folder>      writes editor-level.png, editor-pitch.png,
//                                  editor-pre-eq.png, editor-post-eq.png,
//                                  editor-pan.png and editor-tone.png
#include "editor/MirvaneEditor.h"
#include "look/Typefaces.h"
#include "DrumLoop.h"
#include "OnScreen.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void set (MirvaneProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void drawTail (MirvaneProcessor& p)
{
    LevelCurve curve;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        const double x = (double) i / (double) (curve.size() - 1);
        curve[i] = (float) (0.9 * std::exp (-2.2 * x) + 0.25 * std::exp (-std::pow ((x - 0.6) / 0.12, 2.0)));
    }
    p.setCurve (curve.data(), -1);

    PitchSteps steps {};
    const int drawn[] = { 0, 0, 12, 0, 7, 0, -5, 12, 0, 19, -12, 0 };
    for (size_t i = 0; i < std::size (drawn); ++i)
        steps[i] = drawn[i];
    p.setPitch (steps.data(), -1);

    // A tail that crosses the field as it darkens.
    LaneValues pans {}, tones {};
    for (int i = 0; i < pitchSlotCount; ++i)
    {
        const float along = std::min (1.0f, (float) i / 11.0f);
        pans[(size_t) i] = along;
        tones[(size_t) i] = i < 2 ? 0.0f : -0.8f * along;
    }
    p.setPan (pans.data(), -1);
    p.setTone (tones.data(), -1);
}

void setBands (MirvaneProcessor& p)
{
    // Pre: a low cut at 120 Hz. Post: a soft bell lift at 2.5 kHz and a high cut at 9 kHz.
    set (p, "pre1On", 1.0f);
    set (p, "pre1Type", 3.0f);
    set (p, "pre1Freq", 120.0f);
    set (p, "post4On", 1.0f);
    set (p, "post4Type", 0.0f);
    set (p, "post4Freq", 2500.0f);
    set (p, "post4Gain", 4.5f);
    set (p, "post4Q", 0.8f);
    set (p, "post6On", 1.0f);
    set (p, "post6Type", 4.0f);
    set (p, "post6Freq", 9000.0f);
    set (p, "post6Slope", 1.0f);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: mirvane-snapshot <folder>\n");
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const DejaVuTypefaces typefaces;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "mirvane-snapshot: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    MirvaneProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    set (processor, "mode", 0.0f);
    set (processor, "sync", 1.0f);
    set (processor, "repeatsL", 12.0f);
    set (processor, "mix", 45.0f);
    set (processor, "color", 35.0f);
    set (processor, "drive", 20.0f);
    set (processor, "width", 140.0f);
    // A gentle wow that grows along the tail.
    set (processor, "modDepth", 12.0f);
    set (processor, "modDrift", 40.0f);
    drawTail (processor);
    setBands (processor);

    MirvaneEditor editor (processor);
    // On the screen, as a host shows it: the spectrum is analysed only for a window that shows.
    showOnScreen (editor);
    const auto loop = drumLoop (sampleRate, 1.0f, 0.92f);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const char* names[] = { "editor-level", "editor-pitch", "editor-pre-eq", "editor-post-eq", "editor-pan", "editor-tone" };
    for (int page = 0; page < (int) std::size (names); ++page)
    {
        editor.setPage (page);
        // Play the loop with the window ticking as it would, so the scope and the spectrum
        // show it running.
        for (int start = 0; start + blockSize <= loop.getNumSamples(); start += blockSize)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, loop, c, start, blockSize);
            processor.processBlock (block, midi);
            if ((start / blockSize) % 2 == 0)
                editor.tick();
        }

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        const auto file = folder.getChildFile (juce::String (names[page]) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        {
            std::fprintf (stderr, "mirvane-snapshot: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
    }
    return 0;
}
