// Every factory preset listened to through the real processor at 120 BPM: a click (where its
// echoes fall and how its tail ends), a drum loop and a plucked phrase (how loud it is against
// the dry while the input plays, and how high it peaks).
#include "DrumLoop.h"
#include "Loudness.h"
#include "ProcessorHarness.h"
#include "processor/presets/FactoryBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double rate = 48000.0;
constexpr double bpm = 120.0;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// A plucked phrase: eight decaying notes of a minor arpeggio, one every eighth.
juce::AudioBuffer<float> pluckedPhrase()
{
    const double notes[] { 220.0, 261.63, 329.63, 440.0, 392.0, 329.63, 261.63, 293.66 };
    const int eighth = (int) (rate * 30.0 / bpm);
    juce::AudioBuffer<float> phrase (2, eighth * 8 + (int) rate);
    phrase.clear();
    for (int n = 0; n < 8; ++n)
        for (int i = 0; i < (int) (0.6 * rate); ++i)
        {
            const double t = i / rate;
            const float v = (float) (0.35 * std::exp (-t / 0.15) * (std::sin (twoPi * notes[n] * t) + 0.3 * std::sin (2.0 * twoPi * notes[n] * t)));
            for (int c = 0; c < 2; ++c)
                phrase.addSample (c, n * eighth + i, v);
        }
    return phrase;
}

// A preset's setting; where it names one twice, the later stands, as it does when loaded.
double setting (const juce::XmlElement& sound, const juce::String& id, double fallback)
{
    double value = fallback;
    for (const auto* param : sound.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            value = param->getDoubleAttribute ("value", fallback);
    return value;
}

// A side's delay and repeat count as the preset promises them: the right side follows the left
// while its LINK is on, as it is unless the preset says otherwise.
double delayMs (const juce::XmlElement& sound, const char* requestedSide)
{
    const auto value = [&] (const juce::String& id, double fallback) { return setting (sound, id, fallback); };
    const char* side = value ("linkTime", 1.0) > 0.5 ? "L" : requestedSide;
    if (value ("sync", 1.0) < 0.5)
        return value (juce::String ("time") + side, 375.0);
    const double beats[] { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };
    const double timing[] { 1.0, 1.5, 2.0 / 3.0 };
    return 60000.0 / bpm * beats[(int) value (juce::String ("division") + side, 3.0)] * timing[(int) value ("timing", 1.0)];
}

struct Listening
{
    double drumsLu = 0.0, pluckLu = 0.0, peakOverInputDb = 0.0, lastBelowLoudestDb = 0.0;
    double repeatsCorrelation = 1.0;  // between the sides, of the repeats of a click in both
    double firstEchoMs[2] {};
    bool finite = true;
};

juce::AudioBuffer<float> play (const Preset& preset, const juce::AudioBuffer<float>& input, int extra)
{
    ProcessorHarness h (rate, 512);
    h.processor->setPlayHead (nullptr);  // 120 BPM, as without a host tempo
    EXPECT_EQ (h.processor->loadPreset (preset), "");
    juce::AudioBuffer<float> padded (2, input.getNumSamples() + extra);
    padded.clear();
    for (int c = 0; c < 2; ++c)
        padded.copyFrom (c, 0, input, c, 0, input.getNumSamples());
    return h.run (padded);
}

Listening listen (const Preset& preset)
{
    Listening heard;
    for (int which = 0; which < 2; ++which)
    {
        const auto input = which == 0 ? drumLoop (rate, 0.7f) : pluckedPhrase();
        const auto output = play (preset, input, 0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                heard.finite = heard.finite && std::isfinite (output.getSample (c, i));
        const double lu = integratedLoudness (output, 0, output.getNumSamples()) - integratedLoudness (input, 0, input.getNumSamples());
        (which == 0 ? heard.drumsLu : heard.pluckLu) = lu;
        heard.peakOverInputDb = std::max (heard.peakOverInputDb, (double) juce::Decibels::gainToDecibels (
                                                                    output.getMagnitude (0, output.getNumSamples()) / input.getMagnitude (0, input.getNumSamples())));
    }

    // A click, then 20 s of nothing.
    const int clickAt = (int) (0.1 * rate);
    juce::AudioBuffer<float> click (2, clickAt + 1);
    click.clear();
    for (int c = 0; c < 2; ++c)
        click.setSample (c, clickAt, 0.5f);
    const auto response = play (preset, click, (int) (20.0 * rate));
    // The first echo on either side: a time spread moves one of them off the grid on purpose.
    for (int c = 1; c >= 0; --c)
    {
        const auto* side = response.getReadPointer (c);
        float loudestHere = 0.0f;
        for (int i = clickAt + 48; i < response.getNumSamples(); ++i)
            loudestHere = std::max (loudestHere, std::abs (side[i]));
        for (int i = clickAt + 48; i < response.getNumSamples(); ++i)
            if (std::abs (side[i]) > 0.1f * loudestHere)
            {
                heard.firstEchoMs[c] = (i - clickAt) * 1000.0 / rate;
                break;
            }
    }
    // The tail: the last repeat (of the side that rings longest) against the loudest echo, on
    // either side and within half the shorter delay of the last repeat's place (ping-pong, time
    // spread and width move repeats between and along the sides).
    double lastMs = 0.0, shortestMs = 1.0e9;
    for (const char* side : { "L", "R" })
    {
        const double delay = delayMs (preset.sound, side);
        const char* countSide = setting (preset.sound, "linkFeedback", 1.0) > 0.5 ? "L" : side;
        lastMs = std::max (lastMs, delay * setting (preset.sound, juce::String ("repeats") + countSide, 7.0));
        shortestMs = std::min (shortestMs, delay);
    }
    const auto peakBetween = [&] (double fromMs, double toMs) {
        float peak = 0.0f;
        const int from = std::max (clickAt + 48, clickAt + (int) (fromMs * rate / 1000.0));
        const int to = std::min (response.getNumSamples(), clickAt + (int) (toMs * rate / 1000.0));
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < to; ++i)
                peak = std::max (peak, std::abs (response.getSample (c, i)));
        return peak;
    };
    // The repeats' image: their correlation between the sides, the click itself left out.
    double both = 0.0, left = 0.0, right = 0.0;
    for (int i = clickAt + 48; i < response.getNumSamples(); ++i)
    {
        const double l = response.getSample (0, i), r = response.getSample (1, i);
        both += l * r;
        left += l * l;
        right += r * r;
    }
    heard.repeatsCorrelation = left > 0.0 && right > 0.0 ? both / std::sqrt (left * right) : 1.0;
    const float loudest = peakBetween (0.0, lastMs + shortestMs);
    const float last = peakBetween (lastMs - 0.5 * shortestMs, lastMs + 0.5 * shortestMs);
    heard.lastBelowLoudestDb = juce::Decibels::gainToDecibels (last / loudest, -200.0f);
    return heard;
}
} // namespace

// The whole bank, one line each; every preset holds to the same bounds: its first echo on the
// grid its sync and division promise, its loudness while the input plays within 2.5 LU of the
// bank's median on both signals, its peak at most 1 dB above the input's, no sample that is not
// a number, repeats that never stand in anti-phase between the sides (so that they keep their
// level folded to mono), and a tail that fades at least 40 dB unless the preset says it stops by
// design.
TEST (FactoryBank, EveryPresetSoundsAsItsNameSays)
{
    const auto& bank = factoryPresets();
    std::vector<Listening> heard;
    for (const auto& preset : bank)
        heard.push_back (listen (preset));
    const auto median = [&] (double Listening::*field) {
        std::vector<double> v;
        for (const auto& h : heard)
            v.push_back (h.*field);
        std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double drumsMedian = median (&Listening::drumsLu), pluckMedian = median (&Listening::pluckLu);
    std::printf ("%-12s %-24s %8s %8s %7s %9s %9s %8s %6s\n", "category", "name", "drums LU", "pluck LU", "peak dB", "echo ms", "grid ms", "tail dB", "corr");
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const auto& p = bank[i];
        const auto& h = heard[i];
        const double grid = delayMs (p.sound, "L");
        std::printf ("%-12s %-24s %8.1f %8.1f %7.1f %9.1f %9.1f %8.1f %6.2f\n", p.category.toRawUTF8(), p.name.toRawUTF8(), h.drumsLu, h.pluckLu,
                     h.peakOverInputDb, h.firstEchoMs[0], grid, h.lastBelowLoudestDb, h.repeatsCorrelation);
        SCOPED_TRACE (p.name);
        EXPECT_TRUE (h.finite);
        EXPECT_NEAR (h.drumsLu, drumsMedian, 2.5);
        EXPECT_NEAR (h.pluckLu, pluckMedian, 2.5);
        EXPECT_LE (h.peakOverInputDb, 1.0);
        EXPECT_GE (h.repeatsCorrelation, -0.1) << "repeats in anti-phase between the sides";
        const double spreadMs = 10.0 * setting (p.sound, "spread", 0.0);  // the sides' offset by design
        const double offGrid = std::min (std::abs (std::remainder (h.firstEchoMs[0], grid)), std::abs (std::remainder (h.firstEchoMs[1], grid)));
        EXPECT_LE (offGrid, 2.0 + spreadMs) << "first echoes at " << h.firstEchoMs[0] << " and " << h.firstEchoMs[1] << " ms, grid " << grid << " ms";
        EXPECT_FALSE (p.description.isEmpty());
        if (! p.stopsByDesign)
        {
            EXPECT_LE (h.lastBelowLoudestDb, -40.0);
        }
    }
    std::printf ("median: drums %.1f LU, pluck %.1f LU against the dry\n", drumsMedian, pluckMedian);
}
