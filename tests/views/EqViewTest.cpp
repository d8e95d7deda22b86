/*
 * Drives an EqView with synthetic mouse, wheel, menu and typed input, then checks the outcome in
 * the processor's parameters, its undo history, the view's texts and rendered pixels. The fixture
 * owns a processor harness and a view on it; a test sets bands through parameters, acts on the
 * view at points worked out by an EqGeometry of the same size, and reads the parameters back.
 * Audio enters by pushing samples into the processor's analyser FIFOs, and refresh() stands for
 * one timer tick. Changes made directly to parameters are followed by refresh() before the view is
 * judged. A separate test without the fixture checks the display texts alone.
 */
#include "OnScreen.h"
#include "Pictures.h"
#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "views/EqView.h"
#include "views/EqViewTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
// Host gestures and parameter changes as the host sees them, by parameter ID.
class HostLog : public juce::AudioProcessorListener
{
public:
    // Counting starts here, so a test builds its log after the set-up whose parameter changes it
    // does not want counted.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[id (index)]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[id (index)]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[id (index)]; }

    int totalChanges() const
    {
        int total = 0;
        for (const auto& [name, count] : changes)
            total += count;
        return total;
    }

    // Looking up an ID that never reported creates an entry of 0, so a test can compare any ID
    // without checking first that it exists.
    std::map<juce::String, int> changes, begins, ends;

private:
    juce::String id (int index) const
    {
        // The host reports parameters by index while the tests speak of IDs. The cast result is
        // used unchecked, so this log needs a processor whose parameters all carry an ID.
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->paramID;
    }

    // Held by reference and used again in the destructor, so the processor must outlive the log.
    // The tests keep the log as a local, which goes before the fixture's harness does.
    juce::AudioProcessor& processor;
};
} // namespace

// Gives each test a fresh processor and a view already shown on the screen. Band numbers in the
// helpers run from 1 as in the parameter IDs, whereas the view's own calls and selected() count
// from 0.
class EqViewTest : public ::testing::Test
{
protected:
    EqViewTest()
    {
        // The size must stay the same as in geometry(), or every computed click and pixel position
        // misses its target.
        view.setSize (888, 240);
        // The view analyses only when it is really showing, so the spectrum tests depend on this
        // call.
        showOnScreen (view);
        view.refresh();
    }

    // Converts the normalised 0 to 1 value back to the parameter's own units, such as Hz, dB or a
    // choice's index.
    float plain (const juce::String& id) const
    {
        auto* p = h.processor->apvts.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // Writes all of a band's parameters in the "pre" section and switches it on, so it also brings
    // back a band that an earlier step removed. The closing refresh() lets the view pick up the
    // values before the next mouse event.
    void setBand (int n, int type, float freq, float gain, float q = 1.0f, int slope = 2)
    {
        const juce::String band = "pre" + juce::String (n);
        h.set (band + "Type", (float) type);
        h.set (band + "Freq", freq);
        h.set (band + "Gain", gain);
        h.set (band + "Q", q);
        h.set (band + "Slope", (float) slope);
        h.set (band + "On", 1.0f);
        view.refresh();
    }

    EqGeometry geometry() const { return { 888.0f, 240.0f }; }
    juce::Point<float> at (double hz, double db) const { return { geometry().freqToX (hz), geometry().gainToY (db) }; }
    // Reads the bands anew at each call, so the point follows a band that has just moved. Section
    // 0 holds the "pre" bands.
    juce::Point<float> handleOf (int n) const { return geometry().bandHandle (h.processor->getEqBands (0)[(size_t) n - 1]); }

    // Sends the double-click event alone, without the presses and releases a real mouse would
    // deliver before it.
    void doubleClick (juce::Point<float> p) { view.mouseDoubleClick (mouseEventAt (view, p, leftHeld, 2)); }

    // Declared before the view, which is built on this processor; members are destroyed in reverse
    // order, so the view goes first.
    ProcessorHarness h { 48000.0, 512, 2, false };
    EqView view { *h.processor };
};

// The place of a double-click decides the new band's type; it takes the lowest free band and
// becomes the selection.
TEST_F (EqViewTest, DoubleClickAddsTheBandThePlaceAsksFor)
{
    struct Case { double hz, db; int type; float gain, q; };
    // Above 0 dB the outer ends give shelves, below it cuts, and the middle a bell. A cut takes no
    // gain from the click: -6 dB at 30 Hz still expects 0.
    const Case cases[] = {
        { 30.0, 6.0, lowShelfBand, 6.0f, 0.7071f },  { 30.0, -6.0, lowCutBand, 0.0f, 0.7071f },
        { 15000.0, 6.0, highShelfBand, 6.0f, 0.7071f }, { 15000.0, -6.0, highCutBand, 0.0f, 0.7071f },
        { 1000.0, 6.0, bellBand, 6.0f, 1.0f },
    };
    // Bands pile up over the cases without being removed, so case n must land in band n, the
    // lowest one still free.
    int n = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz, " << c.db << " dB");
        doubleClick (at (c.hz, c.db));
        const juce::String band = "pre" + juce::String (n);
        EXPECT_EQ (plain (band + "On"), 1.0f);
        EXPECT_EQ ((int) plain (band + "Type"), c.type);
        // The tolerance is relative, half a percent: 5 Hz at 1 kHz but 75 Hz at 15 kHz.
        EXPECT_NEAR (plain (band + "Freq"), c.hz, c.hz * 0.005);
        EXPECT_NEAR (plain (band + "Gain"), c.gain, 0.1f);
        EXPECT_NEAR (plain (band + "Q"), c.q, 0.001f);
        EXPECT_EQ ((int) plain (band + "Slope"), 2);
        EXPECT_EQ (view.selected(), n - 1);
        ++n;
    }

    // The loop has filled five bands; this one takes the sixth and last.
    doubleClick (at (300.0, 0.0));
    EXPECT_EQ (plain ("pre6On"), 1.0f);
    // Attached only now, so that it counts nothing but what the click on a full section does.
    HostLog log (*h.processor);
    doubleClick (at (3000.0, 0.0));
    EXPECT_EQ (log.totalChanges(), 0) << "a seventh band was added";
}

TEST_F (EqViewTest, DoubleClickOrAltClickRemovesABand)
{
    setBand (1, bellBand, 1000.0f, 6.0f);
    setBand (2, bellBand, 4000.0f, -6.0f);
    doubleClick (handleOf (1));
    EXPECT_EQ (plain ("pre1On"), 0.0f);

    view.mouseDown (mouseEventAt (view, handleOf (2), juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (plain ("pre2On"), 0.0f);
    // Band 2 was the last one touched; removing it must leave nothing selected, which is -1,
    // rather than an index to a band that is off.
    EXPECT_EQ (view.selected(), -1);
}

// A drag is one open host gesture per parameter; Shift moves at 0.15 of the mouse; a cut only
// moves sideways.
TEST_F (EqViewTest, DragsMoveFromTheMouseDownAsOneGesturePerParameter)
{
    setBand (1, bellBand, 1000.0f, 0.0f);
    setBand (2, lowCutBand, 100.0f, 0.0f);
    const auto geo = geometry();

    HostLog log (*h.processor);
    const auto start = handleOf (1);
    view.mouseDown (mouseEventAt (view, start));
    // Each position is measured from the start, not from the step before, so the last one is 100
    // pixels right and 50 up. At 0.15 that moves the band 15 pixels right and 7.5 up.
    for (int step = 1; step <= 10; ++step)
        view.mouseDrag (mouseEventAt (view, start + juce::Point<float> (10.0f * (float) step, -5.0f * (float) step), shiftHeld));
    // The release comes back at the starting point, yet the values below are those of the last
    // drag: letting go must not move the band.
    view.mouseUp (mouseEventAt (view, start));

    EXPECT_NEAR (plain ("pre1Freq"), geo.xToFreq (start.x + 0.15 * 100.0), 2.0);
    // Screen y grows downwards, so moving up subtracts from y and raises the gain.
    EXPECT_NEAR (plain ("pre1Gain"), geo.yToGain (start.y - 0.15 * 50.0), 0.05);
    for (const char* id : { "pre1Freq", "pre1Gain" })
    {
        EXPECT_EQ (log.begins[id], 1) << id;
        EXPECT_EQ (log.ends[id], 1) << id;
        EXPECT_GE (log.changes[id], 10) << id;
    }

    const auto cut = handleOf (2);
    view.mouseDown (mouseEventAt (view, cut));
    // The 80 pixels upwards would raise a bell's gain; the low cut must keep its 0 dB.
    view.mouseDrag (mouseEventAt (view, cut + juce::Point<float> (60.0f, -80.0f)));
    view.mouseUp (mouseEventAt (view, cut));
    EXPECT_NEAR (plain ("pre2Freq"), geo.xToFreq (cut.x + 60.0), 1.0);
    EXPECT_EQ (plain ("pre2Gain"), 0.0f);
}

// One wheel step of 0.1 multiplies Q by 2^0.2 (2^0.05 with Shift), within 0.025 and 40, on the
// hovered band or else the selected one.
TEST_F (EqViewTest, WheelScalesQWithinItsRange)
{
    struct Case { float q; float deltaY; bool shift; bool overHandle; float expected; };
    // The exponent is twice deltaY. From 39, a step of 0.5 would give 39 * 2 = 78 and stops at 40;
    // from 0.03, a step of -0.5 would give 0.015 and stops at 0.025.
    const Case cases[] = {
        { 1.0f, 0.1f, false, true, std::pow (2.0f, 0.2f) },
        { 1.0f, 0.1f, true, true, std::pow (2.0f, 0.05f) },
        { 1.0f, -0.1f, false, false, std::pow (2.0f, -0.2f) },
        { 39.0f, 0.5f, false, true, 40.0f },
        { 0.03f, -0.5f, false, true, 0.025f },
    };
    for (const auto& c : cases)
    {
        setBand (1, bellBand, 1000.0f, 3.0f, c.q);
        // A click without a drag selects the band, which the case with the mouse away from the
        // handle relies on.
        view.mouseDown (mouseEventAt (view, handleOf (1)));
        view.mouseUp (mouseEventAt (view, handleOf (1)));
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = c.deltaY;
        // 100 Hz at -20 dB lies well away from the handle at 1 kHz and +3 dB, so no band is
        // hovered there.
        const auto where = c.overHandle ? handleOf (1) : at (100.0, -20.0);
        view.mouseWheelMove (mouseEventAt (view, where, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys()), wheel);
        EXPECT_NEAR (plain ("pre1Q"), c.expected, c.expected * 0.002f) << "Q " << c.q << ", wheel " << c.deltaY;
    }
}

TEST_F (EqViewTest, MenuOffersTypesAndSlopesForCutsOnly)
{
    setBand (1, bellBand, 1000.0f, 3.0f, 2.0f);
    setBand (2, lowCutBand, 80.0f, 0.0f, 1.0f, 2);

    // A copy of one menu entry with its submenu. The action is copied too, so it can still be
    // called once the menu itself is gone.
    struct Seen { juce::String text; bool enabled, ticked; std::function<void()> action; std::vector<Seen> sub; };
    // A lambda cannot name itself, so it receives itself as an argument in order to descend into
    // submenus.
    auto read = [] (const juce::PopupMenu& menu, auto& self) -> std::vector<Seen> {
        std::vector<Seen> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Separators are left out, so the indices below count real entries only and do not
            // shift when a dividing line is added.
            if (item.isSeparator)
                continue;
            items.push_back ({ item.text, item.isEnabled, item.isTicked, item.action,
                               item.subMenu != nullptr ? self (*item.subMenu, self) : std::vector<Seen> {} });
        }
        return items;
    };

    const auto bell = read (view.bandMenu (0), read);
    // Stops the test on a wrong count, because the checks below index up to entry 13.
    ASSERT_EQ (bell.size(), 14u);
    const juce::StringArray expected { "Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Band Pass",
                                       "Tilt Shelf", "Slope", "Enter frequency...", "Enter gain...", "Enter Q...",
                                       "Reset gain and Q", "Delete band" };
    for (size_t i = 0; i < bell.size(); ++i)
        EXPECT_EQ (bell[i].text, expected[(int) i]);
    EXPECT_TRUE (bell[0].ticked);
    EXPECT_FALSE (bell[8].enabled) << "slopes offered for a bell";

    const auto cut = read (view.bandMenu (1), read);
    EXPECT_TRUE (cut[3].ticked);
    EXPECT_TRUE (cut[8].enabled);
    // A slope's place in the submenu equals the Slope parameter's value: entry 2 is ticked for the
    // 2 set above, and running entry 3 must store 3.
    ASSERT_EQ (cut[8].sub.size(), 4u);
    EXPECT_EQ (cut[8].sub[2].text, "24 dB/oct");
    EXPECT_TRUE (cut[8].sub[2].ticked);
    cut[8].sub[3].action();
    EXPECT_EQ ((int) plain ("pre2Slope"), 3);

    // Takes the gain from 3 dB to 0 and Q from 2 to 1, the Q a double-clicked bell starts with.
    bell[12].action();
    EXPECT_EQ (plain ("pre1Gain"), 0.0f);
    EXPECT_NEAR (plain ("pre1Q"), 1.0f, 0.001f);
    bell[13].action();
    EXPECT_EQ (plain ("pre1On"), 0.0f);
}

// A band's frequency, gain and Q typed from its menu, as the display shows them; text without a
// number leaves the field open with the reason; each value set is one undo step.
TEST_F (EqViewTest, BandValuesCanBeTyped)
{
    setBand (1, bellBand, 1000.0f, 3.0f, 2.0f);
    struct Entry
    {
        const char* suffix;
        const char* typed;
        float expected;  // the band's value afterwards
        bool accepted;
    };
    // The entries run in order on one band, so a refused one expects the value left by the one
    // before: "low" leaves the 30000 to which "99k" was limited. "+40" is likewise limited to 30
    // dB.
    const Entry entries[] = {
        { "Freq", "1.2 kHz", 1200.0f, true }, { "Freq", "250", 250.0f, true }, { "Freq", "99k", 30000.0f, true },
        { "Freq", "low", 30000.0f, false }, { "Gain", "-4.5 dB", -4.5f, true }, { "Gain", "nan", -4.5f, false },
        { "Gain", "+40", 30.0f, true }, { "Q", "0.7", 0.7f, true }, { "Q", "", 0.7f, false },
    };
    const size_t stepsBefore = h.processor->history.size();
    size_t accepted = 0;
    for (const auto& entry : entries)
    {
        SCOPED_TRACE (juce::String (entry.suffix) + " <- " + entry.typed);
        view.enterValue (0, entry.suffix);
        ASSERT_TRUE (view.entryField.isVisible());
        view.entryField.setText (entry.typed);
        view.entryField.commit();
        EXPECT_EQ (view.entryField.isVisible(), ! entry.accepted);
        EXPECT_EQ (view.entryField.refusal().isNotEmpty(), ! entry.accepted);
        // The fixed 0.001 is added to the relative tolerance so that small values such as Q 0.7
        // are not held to an overly tight margin.
        EXPECT_NEAR (plain ((juce::String ("pre1") + entry.suffix).toRawUTF8()), entry.expected, std::abs (entry.expected) * 1.0e-3f + 1.0e-3f);
        // A refused entry leaves the field open, so it is closed here to let the next entry start
        // afresh.
        view.entryField.close();
        accepted += entry.accepted ? 1 : 0;
    }
    // Six of the nine entries are accepted, so exactly six steps are added; a refused text must
    // leave no undo step.
    EXPECT_EQ (h.processor->history.size(), stepsBefore + accepted);
}

// A full-scale sine reads about +6 dB in its bin and falls by a third of a decibel per tick
// once it stops; silence reads -120 dB everywhere.
TEST_F (EqViewTest, SpectrumRisesAtOnceAndFallsAThirdOfADecibelPerTick)
{
    const int bin = 200;
    // The frequency of the bin's centre: the buffer then holds exactly 200 whole cycles, and the
    // peak is not smeared between neighbouring bins.
    const double hz = bin * h.rate / EqSpectrum::size;
    std::vector<float> sine ((size_t) EqSpectrum::size), silence ((size_t) EqSpectrum::size, 0.0f);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / h.rate);
    // One call is one tick: a full analysis length of samples goes in, then refresh() takes it
    // out.
    auto feed = [&] (std::vector<float>& samples) {
        const float* channels[] { samples.data() };
        h.processor->analyserInput.push (channels, 1, (int) samples.size());
        view.refresh();
    };

    feed (silence);
    // Samples every 37th bin, starting above bin 0.
    for (int k = 1; k < EqSpectrum::bins; k += 37)
        EXPECT_EQ (view.analyser().displayLevel (k), EqSpectrum::floorDb);

    feed (sine);
    const float peak = view.analyser().level (bin);
    EXPECT_NEAR (peak, 6.0f, 0.1f);
    for (int tick = 1; tick <= 5; ++tick)
    {
        // Each tick gets its own silence to analyse. After five ticks the bin stands 5/3 dB below
        // the peak, at about +4.3 dB.
        feed (silence);
        EXPECT_NEAR (view.analyser().level (bin), peak - (float) tick / 3.0f, 1.0e-4f);
    }
}

// Both FIFOs are emptied on every tick, the other section's too, also while the view is
// hidden; hidden, nothing is analysed.
TEST_F (EqViewTest, BothFifosAreDrainedEveryTickEvenWhenHidden)
{
    view.setVisible (false);
    // Hidden, section 0 must keep exactly this level. After the switch to section 1 the level is
    // expected to be reset to silent, so a trace of the other section does not linger.
    const float before = view.analyser().level (100);
    std::vector<float> noise (3000);
    // A fixed seed gives the same noise on every run.
    juce::Random random (5);
    for (auto& s : noise)
        s = random.nextFloat() - 0.5f;
    const float* channels[] { noise.data() };
    for (const int section : { 0, 1 })
    {
        view.setSection (section);
        h.processor->analyserInput.push (channels, 1, 3000);
        h.processor->analyserOutput.push (channels, 1, 3000);
        view.refresh();
        EXPECT_EQ (h.processor->analyserInput.ready(), 0);
        EXPECT_EQ (h.processor->analyserOutput.ready(), 0);
        EXPECT_EQ (view.analyser().level (100), section == 0 ? before : EqSpectrum::silent) << "analysed while hidden";
    }

    // Visible but in no window on the screen (a host hid the plug-in's window): no analysis either.
    EqView unseen (*h.processor);
    // Unlike the fixture's view, this one never goes through showOnScreen(), so being visible is
    // its only claim to be showing.
    unseen.setSize (888, 240);
    unseen.setVisible (true);
    h.processor->analyserInput.push (channels, 1, 3000);
    unseen.refresh();
    EXPECT_EQ (unseen.analyser().level (100), EqSpectrum::silent);
}

// Mouse edits show the bands at once, but only timer ticks analyse: the spectrum falls a third
// of a decibel per tick however busy the mouse is.
TEST_F (EqViewTest, OnlyTimerTicksMakeTheSpectrumFall)
{
    const int bin = 300;
    std::vector<float> sine ((size_t) EqSpectrum::size);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * (double) i / EqSpectrum::size);
    const float* channels[] { sine.data() };
    h.processor->analyserInput.push (channels, 1, (int) sine.size());
    view.refresh();
    const float peak = view.analyser().level (bin);

    doubleClick (at (1000.0, 6.0));
    view.mouseDown (mouseEventAt (view, handleOf (1), leftHeld));
    // The handle is looked up again at each step, after it has moved, so the offsets add up: 1 + 2
    // + ... + 20 makes about 210 pixels in all.
    for (int step = 1; step <= 20; ++step)
        view.mouseDrag (mouseEventAt (view, handleOf (1) + juce::Point<float> ((float) step, 0.0f), leftHeld));
    view.mouseUp (mouseEventAt (view, handleOf (1)));
    for (int move = 0; move < 20; ++move)
        view.mouseMove (mouseEventAt (view, { 100.0f + (float) move, 100.0f }));
    // Compared exactly: even one analysis during the 40 or so mouse events would have changed the
    // level.
    EXPECT_EQ (view.analyser().level (bin), peak);
    EXPECT_GT (plain ("pre1Freq"), 1000.0f) << "the drag took effect";

    // Pushing silence and refreshing once makes a single tick, so the fall is one third of a
    // decibel, with nothing owed for the mouse events in between.
    std::fill (sine.begin(), sine.end(), 0.0f);
    h.processor->analyserInput.push (channels, 1, (int) sine.size());
    view.refresh();
    EXPECT_NEAR (view.analyser().level (bin), peak - 1.0f / 3.0f, 1.0e-4f);
}

// A band can be dragged from 10 Hz to 30 kHz, beyond the plot's 20 Hz to 20 kHz: its handle is
// then pinned at the edge with a marker, where a click still finds it and a double-click
// removes it.
TEST_F (EqViewTest, BandsBeyondThePlotStayReachable)
{
    struct Case
    {
        const char* name;
        float dragBy;
        float expectedHz;
    };
    // 2000 pixels is more than twice the view's width, so the drag runs into the frequency limit
    // from wherever it starts.
    for (const auto& c : { Case { "low", -2000.0f, 10.0f }, Case { "high", 2000.0f, 30000.0f } })
    {
        SCOPED_TRACE (c.name);
        // Also switches the band on again and puts it back to 1 kHz, since the previous case ended
        // by removing it.
        setBand (1, bellBand, 1000.0f, 6.0f);
        const auto start = handleOf (1);
        view.mouseDown (mouseEventAt (view, start, leftHeld));
        view.mouseDrag (mouseEventAt (view, start + juce::Point<float> (c.dragBy, 0.0f), leftHeld));
        view.mouseUp (mouseEventAt (view, start + juce::Point<float> (c.dragBy, 0.0f)));
        view.refresh();
        EXPECT_NEAR (plain ("pre1Freq"), c.expectedHz, 0.01f * c.expectedHz);

        const auto handle = handleOf (1);
        EXPECT_GE (handle.x, EqGeometry::plotLeft);
        EXPECT_LE (handle.x, EqGeometry::plotLeft + geometry().plotWidth());
        const auto image = renderComponent (view);
        savePicture (image, juce::String ("eq-view-band-pinned-") + c.name);
        EXPECT_EQ (image.getPixelAt ((int) handle.x + 5, (int) handle.y), bandColour (0)) << "drawn where it is grabbed";
        // The marker lies 13 pixels outwards from the handle: to the left at the low edge, to the
        // right at the high one.
        const float markerX = handle.x + (c.dragBy < 0.0f ? -13.0f : 13.0f);
        EXPECT_LE (colourDistance (image.getPixelAt ((int) markerX, (int) handle.y), bandColour (0)), 12) << "the edge marker";

        view.mouseMove (mouseEventAt (view, handle, {}));
        EXPECT_TRUE (view.readoutText().startsWith ("Bell")) << "found under the mouse";
        doubleClick (handle);
        EXPECT_EQ (plain ("pre1On"), 0.0f) << "removed";
    }
}

// The response line ends at half the sample rate: beyond it a filter's response only mirrors
// what lies below, and would show bells that do not exist.
TEST_F (EqViewTest, ResponseEndsAtHalfTheSampleRate)
{
    // Has to be the colour the view draws its response line in; the pixel searches below go by it.
    const auto lineColour = view.accent.brighter (0.3f);
    const auto geo = geometry();
    for (const double rate : { 8000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        // Stored before setBand(), whose refresh() then shows the view the new rate.
        h.processor->engineSampleRate.store (rate);
        setBand (1, bellBand, 1000.0f, 12.0f);
        setBand (2, lowCutBand, 100.0f, 0.0f, 0.7071f, 2);
        const auto image = renderComponent (view);
        savePicture (image, "eq-view-rate-" + juce::String ((int) rate));
        // Searches one pixel column of the plot from top to bottom, so it finds the line at any
        // level. The distance of 40 leaves room for blended edges.
        const auto lineIn = [&] (float x) {
            for (int y = (int) EqGeometry::plotTop; y < (int) geo.plotBottom(); ++y)
                if (colourDistance (image.getPixelAt ((int) x, y), lineColour) < 40)
                    return true;
            return false;
        };
        const float nyquistX = geo.freqToX (0.5 * rate);
        // Shows first that the line is found below the limit, at 2 kHz for a rate of 8 kHz;
        // otherwise finding nothing beyond 4 kHz would prove little.
        EXPECT_TRUE (lineIn (geo.freqToX (0.25 * rate)));
        // Starts 4 pixels past the limit, leaving room for the line's own end, and stops at the
        // first column that fails.
        for (float x = nyquistX + 4.0f; x < EqGeometry::plotLeft + geo.plotWidth(); x += 3.0f)
            ASSERT_FALSE (lineIn (x)) << "a line at " << geo.xToFreq (x) << " Hz";
    }
    h.processor->engineSampleRate.store (h.rate);
}

TEST (EqViewTexts, ReadoutsAreWordForWord)
{
    using namespace EqViewTexts;
    // Each type shows only what applies to it: a notch has no gain, a cut has its slope instead,
    // and the 6 dB/oct cut has no Q either. The 8 kHz case adds a note because 12 kHz lies above
    // half that rate.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { band ({ true, bellBand, 1000.0f, 3.0f, 0.71f, 2 }, 48000.0), "Bell  1.00 kHz  +3.0 dB  Q 0.71" },
        { band ({ true, highCutBand, 12000.0f, 0.0f, 0.7071f, 0 }, 48000.0), "High Cut  12.0 kHz  6 dB/oct" },
        { band ({ true, notchBand, 250.0f, 0.0f, 1.0f, 2 }, 48000.0), "Notch  250 Hz  Q 1.00" },
        { band ({ true, lowCutBand, 40.0f, 0.0f, 0.7071f, 3 }, 48000.0), "Low Cut  40 Hz  48 dB/oct  Q 0.71" },
        { band ({ true, tiltShelfBand, 2500.0f, -4.5f, 1.0f, 2 }, 48000.0), "Tilt Shelf  2.50 kHz  -4.5 dB  Q 1.00" },
        { band ({ true, bellBand, 12000.0f, 3.0f, 0.71f, 2 }, 8000.0), "Bell  12.0 kHz  +3.0 dB  Q 0.71  (above 4.00 kHz at this rate)" },
        { header (0, true), "PRE EQ  -  into the repeats" }, { header (1, false), "POST EQ  -  on the repeats  (off)" },
        { frequencyGrid (500.0), "500" }, { frequencyGrid (20000.0), "20k" }, { gainGrid (6), "+6 dB" }, { gainGrid (-18), "-18 dB" },
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}

// The response is drawn where the audio's own response puts it, the handles where the
// geometry says, and with no band on the line lies on 0 dB (grey when the section is off).
TEST_F (EqViewTest, ResponseAndHandlesStandWhereTheMathsPutsThem)
{
    const auto geo = geometry();
    const auto lineColour = view.accent.brighter (0.3f);
    {
        // No band has been switched on yet, so the line must run along the middle of the plot,
        // which is 0 dB.
        const auto image = renderComponent (view);
        savePicture (image, "eq-view-flat");
        for (double hz : { 50.0, 1000.0, 8000.0 })
            EXPECT_LE (colourDistance (image.getPixelAt ((int) geo.freqToX (hz), (int) geo.plotMiddle()), lineColour), 12) << hz;
    }

    setBand (1, bellBand, 1000.0f, 12.0f, 1.0f);
    setBand (2, highCutBand, 12000.0f, 0.0f, 0.7071f, 3);
    const auto image = renderComponent (view);
    savePicture (image, "eq-view-bell-and-cut");
    const auto bands = h.processor->getEqBands (0);
    for (double hz : { 300.0, 600.0, 3000.0, 9000.0 })
    {
        // The expected height comes from eqResponseDb(), not from the view, so a drawing that
        // strays from the computed response is caught.
        const float y = geo.gainToY (eqResponseDb (bands, hz, h.rate));
        EXPECT_LE (colourDistance (image.getPixelAt ((int) geo.freqToX (hz), (int) y), lineColour), 24) << hz << " Hz";
    }
    for (int n : { 1, 2 })
    {
        const auto handle = handleOf (n);
        // Looks 5 pixels beside the handle's centre, where the plain band colour is expected.
        EXPECT_EQ (image.getPixelAt ((int) handle.x + 5, (int) handle.y), bandColour (n - 1)) << "band " << n;
    }

    // A busy spectrum under a hovered band with its readout, for people to look at.
    std::vector<float> music (4096);
    juce::Random random (9);
    const float* channels[] { music.data() };
    for (int tick = 0; tick < 8; ++tick)
    {
        for (size_t i = 0; i < music.size(); ++i)
        {
            // Time runs on across the ticks, so the sines continue without a jump from one block
            // of 4096 samples to the next.
            const double t = (double) (tick * 4096 + (int) i) / h.rate;
            music[i] = 0.3f * (random.nextFloat() - 0.5f) + 0.4f * (float) std::sin (2.0 * 3.14159265 * 220.0 * t)
                     + 0.1f * (float) std::sin (2.0 * 3.14159265 * 3520.0 * t);
        }
        h.processor->analyserInput.push (channels, 1, (int) music.size());
        view.refresh();
    }
    view.mouseMove (mouseEventAt (view, handleOf (1), {}));
    EXPECT_EQ (view.readoutText(), "Bell  1.00 kHz  +12.0 dB  Q 1.00");
    savePicture (renderComponent (view), "eq-view-busy-hover");
    // Ends the hover, so that the next picture is not drawn with band 1 under the mouse.
    view.mouseExit (mouseEventAt (view, {}, {}));

    h.set ("preOn", 0.0f);
    // Switches off all six bands as well as the section, so the line is back on 0 dB and can be
    // checked there for its grey.
    for (int n = 1; n <= 6; ++n)
        h.set ("pre" + juce::String (n) + "On", 0.0f);
    view.refresh();
    const auto off = renderComponent (view);
    savePicture (off, "eq-view-section-off");
    EXPECT_LE (colourDistance (off.getPixelAt ((int) geo.freqToX (1000.0), (int) geo.plotMiddle()), Palette::dim), 12);
}
