#include "EqView.h"

#include "EqViewTexts.h"
#include "ReadoutBubble.h"
#include "look/JuceCompat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr float spectrumStep = 2.0f;   // pixels between spectrum points
constexpr float responseStep = 1.5f;   // pixels between response points
constexpr double tiltPerOctave = 4.5;  // dB: music falls about this much per octave; the display rises to match
constexpr double spectrumRangeDb = 90.0;

// A response drawn across the plot, one point every 1.5 pixels, up to half the sample rate
// (beyond it the filters' response only mirrors what lies below); far-off values are kept just
// outside the plot so the clip cuts the line where it leaves.
juce::Path responsePath (const EqResponseCurve& response, const EqGeometry& geo, double sampleRate)
{
    juce::Path path;
    const float right = std::min (EqGeometry::plotLeft + geo.plotWidth(), geo.freqToX (0.5 * sampleRate));
    for (int i = 0;; ++i)
    {
        const float x = EqGeometry::plotLeft + (float) i * responseStep;
        if (x > right)
            break;
        const float y = juce::jlimit (-50.0f, geo.plotBottom() + 60.0f, geo.gainToY (response.db (geo.xToFreq (x))));
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

// A band pinned at the plot's edge points past it, to where its frequency really lies.
void paintEdgeMarker (juce::Graphics& g, juce::Point<float> handle, float radius, int side, juce::Colour colour)
{
    const float tip = handle.x + (float) side * (radius + 9.0f);
    const float base = handle.x + (float) side * (radius + 3.0f);
    juce::Path arrow;
    arrow.addTriangle (base, handle.y - 5.0f, base, handle.y + 5.0f, tip, handle.y);
    g.setColour (colour);
    g.fillPath (arrow);
}

double catmullRom (double a, double b, double c, double d, double t)
{
    return b + 0.5 * t * ((c - a) + t * ((2.0 * a - 5.0 * b + 4.0 * c - d) + t * (3.0 * (b - c) + d - a)));
}
} // namespace

void EqView::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    // The spectrum moves 30 times a second; the curves, handles and header only when edited.
    if (const auto now = overlayState(); ! (now == overlayShown))
    {
        layers.invalidateOverlay();
        overlayShown = now;
    }
    // The curve the screen shows: a frame replaces it and repaints where it moved. A new size or
    // section starts without one, and the paint that follows makes it.
    if (curve.empty())
        spectrumPoints (geo, curve);
    const FilledCurveLayers::Tints tints { Palette::text.withAlpha ((juce::uint8) 20), Palette::text.withAlpha ((juce::uint8) 51),
                                           spectrumLineWidth };
    layers.draw (g, getLocalBounds(), plotArea (geo), curve, tints,
                 [this, geo] (juce::Graphics& layer) { paintBackdrop (layer, geo); },
                 [this, geo] (juce::Graphics& layer) { paintOverlay (layer, geo); });

    paintReadout (g, geo);
}

void EqView::paintBackdrop (juce::Graphics& g, const EqGeometry& geo) const
{
    g.fillAll (Palette::background);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setFont (11.0f);
    paintGrid (g, geo);
}

void EqView::paintOverlay (juce::Graphics& g, const EqGeometry& geo) const
{
    g.saveState();
    g.reduceClipRegion ((int) EqGeometry::plotLeft, (int) EqGeometry::plotTop, juce::roundToInt (geo.plotWidth()),
                        juce::roundToInt (geo.plotHeight()));
    paintResponses (g, geo);
    g.restoreState();

    paintHandles (g, geo);

    g.setColour (Palette::text);
    g.setFont (compat::font (12.0f));
    g.drawText (EqViewTexts::header (section, sectionOn),
                juce::Rectangle<float> (52.0f, 14.0f, std::max (geo.plotWidth() - 16.0f, 0.0f), 16.0f),
                juce::Justification::topRight, true);
}

void EqView::paintGrid (juce::Graphics& g, const EqGeometry& geo) const
{
    for (double f : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        const float x = geo.freqToX (f);
        g.setColour (Palette::outline);
        g.drawVerticalLine ((int) x, EqGeometry::plotTop, geo.plotBottom());
        g.setColour (Palette::dim);
        g.drawText (EqViewTexts::frequencyGrid (f), juce::Rectangle<float> (x - 20.0f, geo.plotBottom() + 3.0f, 40.0f, 16.0f),
                    juce::Justification::centred, true);
    }

    for (int d : { -18, -12, -6, 0, 6, 12, 18 })
    {
        const float y = geo.gainToY (d);
        g.setColour (d == 0 ? Palette::dim.withAlpha (0.6f) : Palette::outline);
        g.drawHorizontalLine ((int) y, EqGeometry::plotLeft, EqGeometry::plotLeft + geo.plotWidth());
        g.setColour (Palette::dim);
        g.drawText (EqViewTexts::gainGrid (d), juce::Rectangle<float> (0.0f, y - 7.0f, 38.0f, 14.0f),
                    juce::Justification::centredRight, true);
    }
}

// The spectrum's vertices, one every two pixels, smoothed and kept inside the plot. Where two
// pixels cover fewer than two bins the spectrum is interpolated; above, each point shows the
// loudest bin under it, so narrow peaks never vanish between points.
void EqView::spectrumPoints (const EqGeometry& geo, std::vector<juce::Point<float>>& points) const
{
    const double binHz = processor.engineSampleRate.load() / EqSpectrum::size;
    const float right = EqGeometry::plotLeft + geo.plotWidth();
    points.clear();

    for (int i = 0;; ++i)
    {
        const float x = EqGeometry::plotLeft + (float) i * spectrumStep;
        if (x > right + 0.5f)
            break;
        const double lo = geo.xToFreq (x - 1.0) / binHz;
        const double hi = geo.xToFreq (x + 1.0) / binHz;
        double level;
        if (hi - lo < 2.0)
        {
            const double u = geo.xToFreq (x) / binHz;
            const int k = (int) std::floor (u);
            level = catmullRom (spectrum.displayLevel (k - 1), spectrum.displayLevel (k), spectrum.displayLevel (k + 1),
                                spectrum.displayLevel (k + 2), u - k);
        }
        else
        {
            level = -200.0;
            for (int k = (int) std::floor (lo); k <= (int) std::ceil (hi); ++k)
                level = std::max (level, (double) spectrum.displayLevel (k));
        }
        level += tiltPerOctave * std::log2 (geo.xToFreq (x) / 1000.0);
        const float y = geo.plotBottom() - (float) ((std::max (level, -spectrumRangeDb) + spectrumRangeDb) / spectrumRangeDb) * geo.plotHeight();
        points.push_back ({ x, y });
    }

    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 1; i + 1 < points.size(); ++i)
            points[i].y = 0.25f * points[i - 1].y + 0.5f * points[i].y + 0.25f * points[i + 1].y;
    for (auto& p : points)
        p.y = juce::jlimit (EqGeometry::plotTop, geo.plotBottom(), p.y);
}

juce::Rectangle<float> EqView::plotArea (const EqGeometry& geo) const
{
    return { EqGeometry::plotLeft, EqGeometry::plotTop, geo.plotWidth(), geo.plotHeight() };
}

void EqView::paintResponses (juce::Graphics& g, const EqGeometry& geo) const
{
    const double sampleRate = processor.engineSampleRate.load();

    // The band under the mouse (or the selected one) tints the area between its own curve and 0 dB.
    const int focused = hoverBand >= 0 ? hoverBand : selectedBand;
    if (focused >= 0 && bands[(size_t) focused].on)
    {
        EqBandSet alone {};
        alone[0] = bands[(size_t) focused];
        auto tint = responsePath (EqResponseCurve (alone, sampleRate), geo, sampleRate);
        tint.lineTo (tint.getCurrentPosition().x, geo.plotMiddle());
        tint.lineTo (EqGeometry::plotLeft, geo.plotMiddle());
        tint.closeSubPath();
        g.setColour (bandColour (focused).withAlpha (0.18f));
        g.fillPath (tint);
    }

    const auto response = responsePath (EqResponseCurve (bands, sampleRate), geo, sampleRate);
    const auto colour = sectionOn ? accent : Palette::dim;
    g.setColour (colour.withAlpha ((juce::uint8) 64));
    g.strokePath (response, juce::PathStrokeType (5.0f));
    g.setColour (sectionOn ? accent.brighter (0.3f) : Palette::dim);
    g.strokePath (response, juce::PathStrokeType (1.8f));
}

void EqView::paintHandles (juce::Graphics& g, const EqGeometry& geo) const
{
    g.setFont (compat::font (10.0f, juce::Font::bold));
    for (int b = 0; b < eqBandsPerSection; ++b)
    {
        if (! bands[(size_t) b].on)
            continue;
        const auto h = geo.bandHandle (bands[(size_t) b]);
        const float r = b == hoverBand || b == selectedBand ? 8.0f : 7.0f;
        const float halo = 2.0f * r + 6.0f;
        g.setColour (bandColour (b).withAlpha (b == selectedBand ? 0.35f : 0.18f));
        g.fillEllipse (h.x - halo / 2.0f, h.y - halo / 2.0f, halo, halo);
        g.setColour (bandColour (b));
        g.fillEllipse (h.x - r, h.y - r, 2.0f * r, 2.0f * r);
        g.setColour (Palette::background);
        g.drawText (juce::String (b + 1), juce::Rectangle<float> (h.x - r, h.y - r, 2.0f * r, 2.0f * r),
                    juce::Justification::centred, true);
        if (const int side = geo.beyondEdge (bands[(size_t) b]); side != 0)
            paintEdgeMarker (g, h, r, side, bandColour (b));
    }
}

juce::String EqView::readoutText() const
{
    const int r = dragBand >= 0 ? dragBand : hoverBand;
    if (r < 0 || ! bands[(size_t) r].on)
        return {};
    return EqViewTexts::band (bands[(size_t) r], processor.engineSampleRate.load());
}

void EqView::paintReadout (juce::Graphics& g, const EqGeometry& geo) const
{
    const auto text = readoutText();
    if (text.isEmpty())
        return;

    // Above a handle below the 0 dB line, below one above it, so the bubble never hides the curve's peak.
    const auto h = geo.bandHandle (bands[(size_t) (dragBand >= 0 ? dragBand : hoverBand)]);
    const float centreY = h.y > geo.plotMiddle() ? h.y - 24.0f : h.y + 24.0f;
    drawReadoutBubble (g, *this, text, compat::font (13.0f, juce::Font::bold), { h.x, centreY }, plotArea (geo));
}
