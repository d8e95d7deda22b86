#include "EqView.h"

#include "EqViewTexts.h"

#include <cmath>

namespace
{
constexpr float fineDragFactor = 0.15f;
constexpr float lowestHz = 10.0f, highestHz = 30000.0f;
constexpr float gainLimitDb = 30.0f;
constexpr float lowEdgeHz = 50.0f, highEdgeHz = 10000.0f;
constexpr float edgeQ = 0.7071f;
constexpr int newBandSlope = 2;  // 24 dB/oct
// The spectrum moves smoothly at 30 frames a second; drawing it at every 60 Hz tick doubled the
// window's cost for no visible gain.
constexpr int ticksPerSpectrumFrame = 2;

bool sameBands (const EqBandSet& a, const EqBandSet& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].on != b[i].on || a[i].type != b[i].type || a[i].freq != b[i].freq || a[i].gain != b[i].gain
            || a[i].q != b[i].q || a[i].slope != b[i].slope)
            return false;
    return true;
}

const char* const sectionPrefix[2] { "pre", "post" };

void setLegalValue (juce::RangedAudioParameter& p, float value)
{
    const auto& range = p.getNormalisableRange();
    p.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}
} // namespace

bool EqView::OverlayState::operator== (const OverlayState& other) const
{
    return sameBands (bands, other.bands) && sectionOn == other.sectionOn && section == other.section
           && hoverBand == other.hoverBand && selectedBand == other.selectedBand && accent == other.accent
           && sampleRate == other.sampleRate;
}

EqView::OverlayState EqView::overlayState() const
{
    return { bands, sectionOn, section, hoverBand, selectedBand, accent, processor.engineSampleRate.load() };
}

EqView::EqView (MirvaneProcessor& p) : processor (p)
{
    setOpaque (true);  // it paints its own corners: nothing under it is drawn again
    for (auto& band : bands)
        band = { false, bellBand, 1000.0f, 0.0f, 0.7071f, 1 };
    addChildComponent (entryField);
}

// A window closed mid-drag still ends the drag's gestures, or the host would stay in touch.
EqView::~EqView()
{
    endDrag();
}

juce::RangedAudioParameter& EqView::bandParam (int b, const juce::String& suffix) const
{
    auto* parameter = processor.apvts.getParameter (sectionPrefix[section] + juce::String (b + 1) + suffix);
    jassert (parameter != nullptr);
    return *parameter;
}

// One complete host gesture, so automation records it and host undo sees one step.
void EqView::setBandParam (int b, const juce::String& suffix, float value)
{
    auto& p = bandParam (b, suffix);
    p.beginChangeGesture();
    setLegalValue (p, value);
    p.endChangeGesture();
}

void EqView::setWithinGesture (int b, const juce::String& suffix, float value)
{
    setLegalValue (bandParam (b, suffix), value);
}

void EqView::refresh()
{
    rereadBands();

    // Both FIFOs are emptied on every tick, so neither fills up whatever page is showing.
    auto& own = section == 0 ? processor.analyserInput : processor.analyserOutput;
    auto& other = section == 0 ? processor.analyserOutput : processor.analyserInput;
    spectrum.take (own);
    spectrum.discard (other);

    // Ticks are counted whether the view shows or not, as the scope counts them: the two draw
    // on the same ticks, so the window repaints 30 times a second rather than 60.
    const bool frameDue = ++ticksSinceFrame >= ticksPerSpectrumFrame;
    if (frameDue)
        ticksSinceFrame = 0;

    // Hosts hide a window without closing it: no transforms for a spectrum nobody sees.
    if (! seenOnScreen())
        return;

    spectrum.analyse();
    if (frameDue)
    {
        // Only the strips of the plot where the curve moved are drawn again; the labels around
        // it wait for an edit, and a spectrum that holds still costs nothing.
        const auto geo = geometry();
        spectrumPoints (geo, nextCurve);
        FilledCurveLayers::forEachChangedStrip (curve, nextCurve, spectrumLineWidth, plotArea (geo),
                                                [this] (juce::Rectangle<int> strip) { repaint (strip); });
        std::swap (curve, nextCurve);
    }
}

void EqView::resized()
{
    curve.clear();
}

// Whether the window is minimised is a round trip to the window system, so it is asked a few
// times a second; whether the view and its parents are visible and on the desktop, every tick.
bool EqView::seenOnScreen()
{
    constexpr int ticksPerMinimisedCheck = 15;
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    const auto* peer = getPeer();
    if (peer == nullptr)
        return false;
    if (--ticksToMinimisedCheck <= 0)
    {
        minimised = peer->isMinimised();
        ticksToMinimisedCheck = ticksPerMinimisedCheck;
    }
    return ! minimised;
}

// Mouse edits show their result at once, but only the timer ticks analyse: the spectrum's fall
// is a third of a decibel per tick however fast the mouse moves.
void EqView::rereadBands()
{
    const auto now = processor.getEqBands (section);
    const bool on = isOn (processor.params.eqOn[section]);
    if (sameBands (now, bands) && on == sectionOn)
        return;
    bands = now;
    sectionOn = on;
    repaint();
}

void EqView::setSection (int s)
{
    if (s == section)
        return;
    endDrag();
    section = s;
    selectedBand = hoverBand = -1;
    spectrum.clear();
    curve.clear();
    repaint();
}

void EqView::mouseMove (const juce::MouseEvent& e)
{
    const int b = geometry().bandAt (bands, e.position);
    if (b != hoverBand)
    {
        hoverBand = b;
        repaint();
    }
}

void EqView::mouseExit (const juce::MouseEvent&)
{
    hoverBand = -1;
    repaint();
}

void EqView::mouseDown (const juce::MouseEvent& e)
{
    const int b = geometry().bandAt (bands, e.position);
    selectedBand = b;
    if (b < 0)
    {
        repaint();
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        showMenu (b);
        return;
    }

    if (e.mods.isAltDown())
    {
        const EditHistory::ScopedStep step (processor.history, "remove band " + juce::String (b + 1));
        setBandParam (b, "On", 0.0f);
        selectedBand = hoverBand = -1;
        rereadBands();
        return;
    }

    // The drag holds one open gesture per parameter until the mouse is released, and is one
    // undo step.
    processor.history.beginStep ("move band " + juce::String (b + 1));
    dragBand = b;
    dragStart = e.position;
    dragStartFreq = bands[(size_t) b].freq;
    dragStartGain = bands[(size_t) b].gain;
    dragStartX = geometry().bandHandle (bands[(size_t) b]).x;
    bandParam (b, "Freq").beginChangeGesture();
    bandParam (b, "Gain").beginChangeGesture();
}

void EqView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragBand < 0)
        return;

    // Always from the mouse-down position, so pressing Shift mid-drag makes the handle jump.
    const auto geo = geometry();
    const float k = e.mods.isShiftDown() ? fineDragFactor : 1.0f;
    // A band beyond the plot's edge is shown pinned there; a drag moves it from where it is shown,
    // and back at the start the band has its old frequency again.
    const float dx = e.position.x - dragStart.x;
    const double x = dragStartX + dx * k;
    setWithinGesture (dragBand, "Freq", dx == 0.0f ? dragStartFreq : juce::jlimit (lowestHz, highestHz, (float) geo.xToFreq (x)));

    if (isGainBearing (bands[(size_t) dragBand].type))
    {
        const double y = geo.gainToY (dragStartGain) + (e.position.y - dragStart.y) * k;
        setWithinGesture (dragBand, "Gain", juce::jlimit (-gainLimitDb, gainLimitDb, (float) geo.yToGain (y)));
    }
    rereadBands();
}

void EqView::mouseUp (const juce::MouseEvent&)
{
    endDrag();
    repaint();
}

void EqView::endDrag()
{
    if (dragBand < 0)
        return;
    bandParam (dragBand, "Freq").endChangeGesture();
    bandParam (dragBand, "Gain").endChangeGesture();
    dragBand = -1;
    processor.history.endStep();
}

void EqView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int b = geometry().bandAt (bands, e.position);
    if (b >= 0)
    {
        const EditHistory::ScopedStep step (processor.history, "remove band " + juce::String (b + 1));
        setBandParam (b, "On", 0.0f);
        selectedBand = hoverBand = -1;
    }
    else
        addBand (e.position);
    rereadBands();
}

// The type follows the place: cuts and shelves at the edges (a cut below the 0 dB line), bells
// in between. The band taken is the lowest one that is off.
void EqView::addBand (juce::Point<float> p)
{
    int b = 0;
    while (b < eqBandsPerSection && bands[(size_t) b].on)
        ++b;
    if (b == eqBandsPerSection)
        return;

    const auto geo = geometry();
    const float f = juce::jlimit (lowestHz, highestHz, (float) geo.xToFreq (p.x));
    const float g = juce::jlimit (-gainLimitDb, gainLimitDb, (float) geo.yToGain (p.y));
    const bool low = f < lowEdgeHz, high = f > highEdgeHz;
    const int type = low ? (g < 0.0f ? lowCutBand : lowShelfBand)
                   : high ? (g < 0.0f ? highCutBand : highShelfBand)
                          : bellBand;

    const EditHistory::ScopedStep step (processor.history, "add band " + juce::String (b + 1));
    setBandParam (b, "Type", (float) type);
    setBandParam (b, "Freq", f);
    setBandParam (b, "Gain", isCut (type) ? 0.0f : g);
    setBandParam (b, "Q", low || high ? edgeQ : 1.0f);
    setBandParam (b, "Slope", (float) newBandSlope);
    setBandParam (b, "On", 1.0f);
    selectedBand = b;
}

void EqView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    int b = geometry().bandAt (bands, e.position);
    if (b < 0)
        b = selectedBand;
    if (b < 0 || ! bands[(size_t) b].on)
        return;

    const float perStep = e.mods.isShiftDown() ? 0.5f : 2.0f;
    const float q = std::pow (2.0f, perStep * wheel.deltaY) * bands[(size_t) b].q;
    // A burst of wheel events is one undo step.
    const EditHistory::ScopedStep step (processor.history, "band " + juce::String (b + 1) + " Q", true);
    setBandParam (b, "Q", juce::jlimit (0.025f, 40.0f, q));
    selectedBand = b;
    rereadBands();
}

// Menu actions run after the menu has closed; a view closed meanwhile is left alone.
juce::PopupMenu EqView::bandMenu (int b)
{
    const auto& band = bands[(size_t) b];
    const juce::Component::SafePointer<EqView> view (this);
    const auto stepName = [b] (const char* what) { return juce::String (what) + " band " + juce::String (b + 1); };
    auto action = [view] (const juce::String& name, std::function<void (EqView&)> change) {
        return [view, name, change] {
            if (view != nullptr)
            {
                const EditHistory::ScopedStep step (view->processor.history, name);
                change (*view);
                view->rereadBands();
            }
        };
    };

    juce::PopupMenu menu;
    for (int type = 0; type < 8; ++type)
        menu.addItem (EqViewTexts::typeName (type), true, band.type == type,
                      action (stepName ("type of"), [b, type] (EqView& v) { v.setBandParam (b, "Type", (float) type); }));

    juce::PopupMenu slopes;
    for (int slope = 0; slope < 4; ++slope)
        slopes.addItem (juce::String (6 << slope) + " dB/oct", true, band.slope == slope,
                        action (stepName ("slope of"), [b, slope] (EqView& v) { v.setBandParam (b, "Slope", (float) slope); }));
    menu.addSubMenu ("Slope", slopes, isCut (band.type));

    menu.addSeparator();
    for (const auto& [item, suffix] : { std::pair { "Enter frequency...", "Freq" }, { "Enter gain...", "Gain" }, { "Enter Q...", "Q" } })
        menu.addItem (item, [view, b, suffix = juce::String (suffix)] {
            if (view != nullptr)
                view->enterValue (b, suffix);
        });
    menu.addSeparator();
    menu.addItem ("Reset gain and Q", action (stepName ("reset"), [b] (EqView& v) {
        v.setBandParam (b, "Gain", 0.0f);
        v.setBandParam (b, "Q", 1.0f);
    }));
    menu.addItem ("Delete band", action (stepName ("remove"), [b] (EqView& v) {
        v.setBandParam (b, "On", 0.0f);
        v.hoverBand = v.selectedBand = -1;
    }));
    return menu;
}

void EqView::showMenu (int b)
{
    bandMenu (b).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}
