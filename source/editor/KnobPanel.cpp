/*
 * Connects the main knobs, lamps and buttons of the window to the processor's parameters and lays
 * them out. Each knob carries the id of its parameter as a property, and the menu, the wheel steps
 * and the typed values look the parameter up through it. That lets the delay knobs change between
 * a time and a note division without new callbacks. Changes made here reach the host as complete
 * gestures, with several of them grouped into named steps of the edit history. A delay knob must
 * be bound by attachDelayKnobs before its parameter is asked for.
 */
#include "KnobPanel.h"

#include "EditorHints.h"
#include "TypedValue.h"
#include "look/JuceCompat.h"
#include "look/MirvaneLook.h"
#include "look/Palette.h"

namespace
{
// A knob with its caption is 92 + 14 = 106 high, a sum that resized() uses as a plain number.
constexpr int knobWidth = 96, knobHeight = 92, captionHeight = 14;
constexpr const char* boundParameter = "parameterId";  // the knob property naming its parameter

// The id must name a parameter in the processor's tree: the result is a reference, so there is no
// way to report a missing one, and the jassert checks only in debug builds.
juce::RangedAudioParameter& parameter (MirvaneProcessor& p, const juce::String& id)
{
    auto* found = p.apvts.getParameter (id);
    jassert (found != nullptr);
    return *found;
}

// The unit a knob's bubble shows after its value, where the parameter's own text has none (the
// repeats' text says "rep" itself, and a division is its own unit); the host's texts stay without.
juce::String knobUnit (const juce::String& id)
{
    // Matches timeL and timeR but not "timing", which differs at the fourth letter.
    if (id.startsWith ("time"))
        return "ms";
    // These texts carry their units ("0.80 Hz", "12.0 ct", "90°").
    if (id.startsWith ("repeats") || id.startsWith ("division") || id == "tempo" || (id.startsWith ("mod") && id != "modDrift"))
        return {};
    // The fallback for every id not matched above, such as color, width, mix and modDrift. A new
    // parameter in another unit needs its own case before this line.
    return "%";
}

// One change of a parameter from the window, as the host expects it: a gesture.
void setAsGesture (juce::RangedAudioParameter& param, float normalised)
{
    // Begin and end must stay paired around the change, since a host may treat the parameter as
    // touched until the end arrives. The value is normalised, 0 to 1, so callers convert from the
    // parameter's own units first.
    param.beginChangeGesture();
    param.setValueNotifyingHost (normalised);
    param.endChangeGesture();
}
} // namespace

KnobPanel::KnobPanel (MirvaneProcessor& p, juce::Component& bubbles)
    : processorRef (p),
      timingButtons (parameter (p, "timing"), { "STRAIGHT", "DOTTED", "TRIPLET" }, true),
      spreadButtons (parameter (p, "spread"), { "OFF", "10", "20" }, true),
      modShapeButtons (parameter (p, "modShape"), { "SINE", "TRI", "RANDOM" }, true)
{
    // The top row is the scope's but for the MOD section's controls.
    setInterceptsMouseClicks (false, true);
    for (auto* c : std::initializer_list<juce::Component*> { &timingButtons, &syncLamp, &pingPongLamp, &linkTimeButton,
                                                             &linkFeedbackButton })
        addAndMakeVisible (c);

    for (int i = 0; i < 2; ++i)
    {
        const juce::String suffix = i == 0 ? "L" : "R";
        // Only set up here, not bound: which parameter a delay knob plays depends on SYNC, so
        // attachDelayKnobs does the binding. The repeats knobs have one parameter for good and are
        // bound at once.
        setupKnob (delayKnobs[(size_t) i], bubbles);
        setupKnob (repeatsKnobs[(size_t) i], bubbles);
        setLegends (repeatsKnobs[(size_t) i], "1", "64");
        bindKnob (repeatsKnobs[(size_t) i], repeatsAttachments[(size_t) i], "repeats" + suffix);
        setupLabel (delayLabels[(size_t) i], "DELAY " + suffix);
        setupLabel (repeatsLabels[(size_t) i], "REPEATS " + suffix);
        addAndMakeVisible (lcds[(size_t) i]);
    }

    // For knobs that keep one parameter for life. The lambda holds bubbles by reference and is
    // used only within this constructor.
    const auto singleKnob = [this, &bubbles] (Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const char* id,
                                              const char* minText, const char* maxText, juce::Label& caption, const char* captionText)
    {
        setupKnob (knob, bubbles);
        setLegends (knob, minText, maxText);
        bindKnob (knob, attachment, id);
        setupLabel (caption, captionText);
    };
    singleKnob (colorKnob, colorAttachment, "color", "0", "100", colorLabel, "COLOR");
    singleKnob (widthKnob, widthAttachment, "width", "MONO", "WIDE", widthLabel, "WIDTH");

    // The attachment writes the button's toggle state to the parameter on a click, so the click
    // itself has to flip that state.
    imagerLamp.setClickingTogglesState (true);
    imagerAttachment = std::make_unique<ButtonAttachment> (p.apvts, "imager", imagerLamp);
    imagerLamp.setTooltip (EditorHints::imager);
    addAndMakeVisible (imagerLamp);
    setupLabel (imagerLabel, "IMAGER");
    setupLabel (typeLabel, "HAAS MS");
    addAndMakeVisible (spreadButtons);

    singleKnob (driveKnob, driveAttachment, "drive", "0", "100", driveLabel, "DRIVE");
    driveKnob.setTooltip (EditorHints::drive);
    singleKnob (duckKnob, duckAttachment, "duck", "0", "100", duckLabel, "DUCK");
    duckKnob.setTooltip (EditorHints::duck);
    singleKnob (mixKnob, mixAttachment, "mix", "DRY", "WET", mixLabel, "MIX");
    setupKnob (tempoDisplay, bubbles);
    bindKnob (tempoDisplay, tempoAttachment, "tempo");
    tempoDisplay.setTooltip (EditorHints::tempo);
    tapButton.setTooltip (EditorHints::tap);
    tapButton.onClick = [this] { tapTempo(); };
    addAndMakeVisible (tapButton);

    // The second row's bubbles open beside their knobs: above, they would hide the first row's captions.
    for (auto* knob : { &delayKnobs[1], &repeatsKnobs[1], &widthKnob, &mixKnob })
        knob->getProperties().set (MirvaneLook::bubbleBesideProperty, true);

    pingPongLamp.setClickingTogglesState (true);
    linkTimeAttachment = std::make_unique<ButtonAttachment> (p.apvts, "linkTime", linkTimeButton);
    linkFeedbackAttachment = std::make_unique<ButtonAttachment> (p.apvts, "linkFeedback", linkFeedbackButton);
    // SYNC has no ButtonAttachment because switching it off must also store the delay times. The
    // lamp only mirrors the parameter, and dontSendNotification keeps that update from coming back
    // as a click.
    syncAttachment = std::make_unique<juce::ParameterAttachment> (
        parameter (p, "sync"), [this] (float value) { syncLamp.setToggleState (value > 0.5f, juce::dontSendNotification); });
    // The attachment otherwise calls back only on a change, so a session opened with SYNC on would
    // show a dark lamp.
    syncAttachment->sendInitialUpdate();
    // The lamp does not toggle itself, so its state is still the old one here and the negation is
    // the state wanted.
    syncLamp.onClick = [this] { switchSync (! syncLamp.getToggleState()); };
    pingPongAttachment = std::make_unique<ButtonAttachment> (p.apvts, "pingPong", pingPongLamp);

    // Takes the array by reference so that std::size still sees its length; a pointer would have
    // lost it.
    const auto lines = [] (const auto& texts) { return juce::StringArray (std::begin (texts), (int) std::size (texts)); };
    timingButtons.setTooltips (lines (EditorHints::timings));
    spreadButtons.setTooltips (lines (EditorHints::spreads));
    syncLamp.setTooltip (EditorHints::sync);
    pingPongLamp.setTooltip (EditorHints::pingPong);
    linkTimeButton.setTooltip (EditorHints::linkDelay);
    linkFeedbackButton.setTooltip (EditorHints::linkRepeats);
    for (size_t i = 0; i < 2; ++i)
    {
        delayKnobs[i].setTooltip (EditorHints::delay);
        repeatsKnobs[i].setTooltip (EditorHints::repeats);
    }
    colorKnob.setTooltip (EditorHints::color);
    widthKnob.setTooltip (EditorHints::width);
    mixKnob.setTooltip (EditorHints::mix);

    setupModulation (bubbles);
    // Added last so that it lies in front of the knobs it opens over, and as a hidden child until
    // it is needed.
    addChildComponent (valueField);
}

KnobPanel::~KnobPanel()
{
    // A knob held while the window closes: its attachment goes without the drag's end, which
    // would leave the host in touch for that parameter.
    if (heldKnob != nullptr)
        parameter (processorRef, heldKnob->getProperties()[boundParameter].toString()).endChangeGesture();
}

// Gives a knob its shared behaviour but no parameter. The handlers ask for the bound parameter
// when they run, so they stay right after bindKnob has moved the knob to another one.
void KnobPanel::setupKnob (Knob& knob, juce::Component& bubbles)
{
    knob.setPopupDisplayEnabled (true, true, &bubbles, 2000);
    // Tracks the open drag for the destructor. The slider attachment listens to the knob
    // separately, so these callbacks do not displace its own gesture handling.
    knob.onDragStart = [this, &knob] { heldKnob = &knob; };
    knob.onDragEnd = [this] { heldKnob = nullptr; };
    knob.onMenu = [this, &knob] {
        knobMenu (knob).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&knob).withParentComponent (getParentComponent()));
    };
    knob.onEnterValue = [this, &knob] { enterValue (knob); };
    // A wheel notch or a key: one gesture; a burst of notches is one undo step, as in the EQ view.
    knob.onStep = [this, &knob] (double value, bool burst) {
        auto& param = boundTo (knob);
        const EditHistory::ScopedStep step (processorRef.history, param.getName (64), burst);
        setAsGesture (param, param.convertTo0to1 ((float) value));
    };
    addAndMakeVisible (knob);
}

void KnobPanel::bindKnob (Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const juce::String& id)
{
    // The old attachment must go before the new one is built. With both alive, the old one would
    // hear the knob jump to the new parameter's value and write that into the old parameter.
    attachment.reset();
    attachment = std::make_unique<SliderAttachment> (processorRef.apvts, id, knob);
    knob.getProperties().set (boundParameter, id);
    knob.setUnit (knobUnit (id));
}

juce::RangedAudioParameter& KnobPanel::boundTo (const Knob& knob) const
{
    return parameter (processorRef, knob.getProperties()[boundParameter].toString());
}

void KnobPanel::setupLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (compat::font (11.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

void KnobPanel::setLegends (juce::Slider& knob, const juce::String& minText, const juce::String& maxText)
{
    knob.getProperties().set ("minText", minText);
    knob.getProperties().set ("maxText", maxText);
}

juce::PopupMenu KnobPanel::knobMenu (Knob& knob)
{
    auto& param = boundTo (knob);
    // The menu is shown asynchronously, so panel and knob may be gone when an item is chosen; the
    // safe pointers then read as null.
    const juce::Component::SafePointer<KnobPanel> panel (this);
    const juce::Component::SafePointer<Knob> target (&knob);
    juce::PopupMenu menu;
    menu.addItem ("Enter value...", [panel, target] {
        if (panel != nullptr && target != nullptr)
            panel->enterValue (*target);
    });
    // The default is already normalised and goes in without conversion. The item keeps the
    // parameter that was bound when the menu opened.
    menu.addItem ("Reset to default", [&param] { setAsGesture (param, param.getDefaultValue()); });
    const auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (auto* host = editor != nullptr ? editor->getHostContext() : nullptr)
        if (const auto hostMenu = host->getContextMenuForParameter (&param))
        {
            const auto entries = hostMenu->getEquivalentPopupMenu();
            // Checked before the separator is added, so that a host menu with nothing to choose
            // leaves no stray line at the end.
            if (entries.containsAnyActiveItems())
            {
                menu.addSeparator();
                for (juce::PopupMenu::MenuItemIterator it (entries); it.next();)
                    menu.addItem (it.getItem());
            }
        }
    return menu;
}

void KnobPanel::enterValue (Knob& knob)
{
    const auto id = knob.getProperties()[boundParameter].toString();
    // Keeps the id rather than the knob: if SYNC rebinds a delay knob while the field is open, the
    // text still goes to the parameter it was typed for.
    valueField.onCommit = [this, id] (const juce::String& text) { return applyTypedValue (id, text); };
    const auto area = knob.getBounds();
    // A knob 96 wide gets a field of 84 by 24, 6 in from either side.
    valueField.openOver (area.withSizeKeepingCentre (juce::jmin (area.getWidth(), 84), 24), knob.getTextFromValue (knob.getValue()));
}

// Returns an empty string when the text was accepted, else the reason for refusing it. Delays take
// a path of their own because one text can set a division and a timing together.
juce::String KnobPanel::applyTypedValue (const juce::String& id, const juce::String& text)
{
    auto& param = parameter (processorRef, id);
    if (id.startsWith ("time") || id.startsWith ("division"))
    {
        const bool synced = id.startsWith ("division");
        // The last letter picks the side, so "timeR" and "divisionR" both lead to the choices of
        // "divisionR".
        const auto& divisions = dynamic_cast<juce::AudioParameterChoice&> (parameter (processorRef, "division" + id.getLastCharacters (1))).choices;
        const auto typed = readTypedDelay (text, synced, divisions);
        if (typed.refusal.isNotEmpty())
            return typed.refusal;
        // Opened only after the text was accepted, and alive across the changes below, so that a
        // division and its timing belong to one step.
        const EditHistory::ScopedStep step (processorRef.history, param.getName (64));
        if (typed.division)
            setAsGesture (param, param.convertTo0to1 ((float) *typed.division));
        if (typed.timing)
        {
            auto& timing = parameter (processorRef, "timing");
            setAsGesture (timing, timing.convertTo0to1 ((float) *typed.timing));
        }
        if (typed.milliseconds)
            setAsGesture (param, param.convertTo0to1 ((float) *typed.milliseconds));
        return {};
    }
    const auto typed = readTypedValue (param, text);
    if (! typed.value)
        return typed.refusal;
    // readTypedValue gives a normalised value, unlike the delay results above, which are converted
    // first.
    setAsGesture (param, *typed.value);
    return {};
}

void KnobPanel::resized()
{
    const int c = getWidth();
    // Centres the two rows in the space under the modulation row. They are 130 apart and 106 high,
    // together 236; with 276 available, the first row starts 20 down.
    const int y0 = modRowHeight + (getHeight() - modRowHeight - 236) / 2;
    const auto knobWithCaption = [] (juce::Slider& knob, juce::Label& caption, int x, int y)
    {
        knob.setBounds (x, y, knobWidth, knobHeight);
        caption.setBounds (x, y + knobHeight, knobWidth, captionHeight);
    };
    for (int i = 0; i < 2; ++i)
    {
        const int rowY = y0 + 130 * i;
        knobWithCaption (delayKnobs[(size_t) i], delayLabels[(size_t) i], 20, rowY);
        knobWithCaption (repeatsKnobs[(size_t) i], repeatsLabels[(size_t) i], 268, rowY);
        lcds[(size_t) i].setBounds (128, rowY + 14, 128, 52);
    }
    // Fills the 24 between the end of the upper caption, at 106, and the second row, at 130,
    // centred on the delay knob.
    linkTimeButton.setBounds (38, y0 + 106, 60, 24);
    // Tempo and TAP together span 128 to 256, the width of the displays above and below.
    tempoDisplay.setBounds (128, y0 + 80, 86, 34);
    tapButton.setBounds (218, y0 + 85, 38, 24);
    linkFeedbackButton.setBounds (286, y0 + 106, 60, 24);

    syncLamp.setBounds (404, y0, 116, 47);
    // Three buttons of 47 each; with a lamp of 47 above and below, the column is 235 high.
    timingButtons.setBounds (404, y0 + 47, 116, 141);
    pingPongLamp.setBounds (404, y0 + 188, 116, 47);

    const int xR = c - 116;
    knobWithCaption (duckKnob, duckLabel, xR, y0);
    knobWithCaption (mixKnob, mixLabel, xR, y0 + 130);

    // G is the middle column's centre, between the SYNC column's right edge (520) and the
    // right column's divider.
    const int G = (c - 136 + 520) / 2;
    // Two of the dividers stand midway between neighbours: 384 between 364 and 404, and the last
    // between 520 and COLOR's left edge at G - 99. For a width of 900, G is 642 and the dividers
    // are 384, 764 and 531.
    dividerX = { 384, c - 136, (G + 421) / 2 };
    knobWithCaption (colorKnob, colorLabel, G - 99, y0);
    knobWithCaption (driveKnob, driveLabel, G + 3, y0);
    knobWithCaption (widthKnob, widthLabel, G - 99, y0 + 130);
    typeLabel.setBounds (G - 1, y0 + 129, 56, 14);
    spreadButtons.setBounds (G + 3, y0 + 145, 52, 66);
    imagerLabel.setBounds (G + 55, y0 + 129, 52, 14);
    imagerLamp.setBounds (G + 67, y0 + 145, 30, 22);
    layOutModulation();
}

void KnobPanel::setAccent (juce::Colour colour)
{
    tempoDisplay.accent = colour;
    tempoDisplay.repaint();
    for (auto& lcd : lcds)
    {
        lcd.accent = colour;
        lcd.repaint();
    }
}

void KnobPanel::tapTempo()
{
    // Without a result from this tap, the tempo stays as it is and no undo step is opened.
    const auto bpm = taps.tap (tapClock());
    if (! bpm)
        return;
    auto& tempo = parameter (processorRef, "tempo");
    // Taps in a row are one undo step.
    const EditHistory::ScopedStep step (processorRef.history, "Tap tempo", true);
    // A tempo outside the parameter's range lands on the nearest limit.
    setAsGesture (tempo, tempo.convertTo0to1 (tempo.getNormalisableRange().getRange().clipValue ((float) *bpm)));
}

void KnobPanel::switchSync (bool on)
{
    auto& sync = parameter (processorRef, "sync");
    const EditHistory::ScopedStep step (processorRef.history, sync.getName (64) + (on ? " on" : " off"));
    if (! on)
    {
        // Read while SYNC is still on, so these are the lengths of the note values now playing.
        // Storing them before the switch lets the echoes keep their timing: a quarter at 120 BPM
        // becomes 500 ms. A length beyond the time range is held at its limit. Switching on leaves
        // the divisions as they were.
        const auto playing = processorRef.computeTiming();
        for (const auto& [id, ms] : { std::pair { "timeL", playing.left.delayMs }, std::pair { "timeR", playing.right.delayMs } })
        {
            auto& time = parameter (processorRef, id);
            setAsGesture (time, time.convertTo0to1 (time.getNormalisableRange().getRange().clipValue ((float) ms)));
        }
    }
    setAsGesture (sync, on ? 1.0f : 0.0f);
}

// The delay knobs play the division while synced and the time otherwise; the attachment
// gives the knob the parameter's range and value text.
void KnobPanel::attachDelayKnobs (bool synced)
{
    const juce::String base = synced ? "division" : "time";
    for (int i = 0; i < 2; ++i)
    {
        auto& knob = delayKnobs[(size_t) i];
        // Also stores the new id, which decides the unit in knobUnit and how applyTypedValue reads
        // a typed text.
        bindKnob (knob, delayAttachments[(size_t) i], base + (i == 0 ? "L" : "R"));
        setLegends (knob, synced ? "1/64" : "1", synced ? "1/1" : "2000");
        knob.repaint();
    }
}
