#include "MirvaneEditor.h"

#include "EditorHints.h"
#include "TypedValue.h"
#include "UserSettings.h"
#include "look/JuceCompat.h"

namespace
{
constexpr int editorWidth = 920, editorHeight = 750;
constexpr int knobWidth = 96, knobHeight = 92, captionHeight = 14;
constexpr const char* boundParameter = "parameterId";  // the knob property naming its parameter
constexpr const char* byline = " by Ostrale X Harrow Kit Works";
constexpr float nameHeight = 28.0f, bylineHeight = 17.5f;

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
    if (id.startsWith ("time"))
        return "ms";
    if (id.startsWith ("repeats") || id.startsWith ("division"))
        return {};
    return "%";
}
} // namespace

MirvaneEditor::MirvaneEditor (MirvaneProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      repeatView (p),
      scopeView (p),
      modeButtons (parameter (p, "mode"), { "Tape", "Analog", "Digital" }, false),
      timingButtons (parameter (p, "timing"), { "STRAIGHT", "DOTTED", "TRIPLET" }, true),
      spreadButtons (parameter (p, "spread"), { "0", "1", "2" }, true),
      presetBar (p),
      eqView (p)
{
    setLookAndFeel (&look);
    // Tab walks the knobs and switches of this window in reading order, and no further.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    addChildComponent (valueField);
    valueField.onReturnKey = [this] { commitTypedValue(); };
    valueField.onEscapeKey = [this] { valueField.setVisible (false); };
    valueField.onFocusLost = [this] { valueField.setVisible (false); };
    look.setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    look.setColour (juce::TextButton::buttonColourId, Palette::panel);
    look.setColour (juce::TextButton::textColourOffId, Palette::text);
    look.setColour (juce::TextButton::textColourOnId, Palette::background);
    look.setColour (juce::Label::textColourId, Palette::dim);
    look.setColour (juce::BubbleComponent::backgroundColourId, Palette::panel);
    look.setColour (juce::BubbleComponent::outlineColourId, Palette::outline);
    look.setColour (juce::TooltipWindow::textColourId, Palette::text);

    for (auto* c : std::initializer_list<juce::Component*> { &repeatView, &scopeView, &modeButtons, &timingButtons, &syncLamp,
                                                             &pingPongLamp, &linkTimeButton, &linkFeedbackButton,
                                                             &linkShapeButton, &hintLabel })
        addAndMakeVisible (c);

    const int presetEdges[] = { juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                                juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft };
    for (int i = 0; i < 4; ++i)
    {
        auto& button = presetButtons[(size_t) i];
        button.setButtonText (curvePresetNames[i]);
        button.onClick = [this, i] { applyPreset (i); };
        button.setConnectedEdges (presetEdges[i]);
        addAndMakeVisible (button);
    }

    // Undo and redo sit in the header, left of the mode selector.
    undoButton.setButtonText (juce::String::fromUTF8 ("\xe2\x86\xb6"));
    redoButton.setButtonText (juce::String::fromUTF8 ("\xe2\x86\xb7"));
    undoButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    redoButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    undoButton.onClick = [this] { processorRef.history.undo(); };
    redoButton.onClick = [this] { processorRef.history.redo(); };
    for (auto* button : { &undoButton, &redoButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    addAndMakeVisible (presetBar);
    // Keys reach the window once it has the focus, which any click into it gives.
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);

    hintLabel.setJustificationType (juce::Justification::centredRight);
    hintLabel.setFont (compat::font (11.5f));
    hintLabel.setMinimumHorizontalScale (1.0f);

    const char* pageNames[] = { "LEVEL", "PITCH", "PRE EQ", "POST EQ" };
    const int pageEdges[] = { juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                              juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, juce::Button::ConnectedOnRight,
                              juce::Button::ConnectedOnLeft };
    for (int i = 0; i < 4; ++i)
    {
        auto& tab = pageButtons[(size_t) i];
        tab.setButtonText (pageNames[i]);
        tab.onClick = [this, i] { setPage (i); };
        tab.setConnectedEdges (pageEdges[i]);
        addAndMakeVisible (tab);
    }
    pageButtons[2].setTooltip (EditorHints::preEqTab);
    pageButtons[3].setTooltip (EditorHints::postEqTab);

    addChildComponent (eqView);
    for (int i = 0; i < 2; ++i)
    {
        eqOnButtons[(size_t) i].setButtonText ("EQ ON");
        addChildComponent (eqOnButtons[(size_t) i]);
        eqOnAttachments[(size_t) i] = std::make_unique<ButtonAttachment> (p.apvts, i == 0 ? "preOn" : "postOn", eqOnButtons[(size_t) i]);
    }
    addChildComponent (stackButton);
    stackButton.setTooltip (EditorHints::stack);

    setPage (0);

    for (int i = 0; i < 2; ++i)
    {
        const juce::String suffix = i == 0 ? "L" : "R";
        setupKnob (delayKnobs[(size_t) i]);
        setupKnob (repeatsKnobs[(size_t) i]);
        setLegends (repeatsKnobs[(size_t) i], "1", "64");
        bindKnob (repeatsKnobs[(size_t) i], repeatsAttachments[(size_t) i], "repeats" + suffix);
        setupLabel (delayLabels[(size_t) i], "DELAY " + suffix);
        setupLabel (repeatsLabels[(size_t) i], "REPEATS " + suffix);
        addAndMakeVisible (lcds[(size_t) i]);
    }

    const auto singleKnob = [this] (Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const char* id,
                                        const char* minText, const char* maxText, juce::Label& caption, const char* captionText)
    {
        setupKnob (knob);
        setLegends (knob, minText, maxText);
        bindKnob (knob, attachment, id);
        setupLabel (caption, captionText);
    };
    singleKnob (colorKnob, colorAttachment, "color", "0", "100", colorLabel, "COLOR");
    singleKnob (widthKnob, widthAttachment, "width", "MONO", "WIDE", widthLabel, "WIDTH");

    imagerLamp.setClickingTogglesState (true);
    imagerAttachment = std::make_unique<ButtonAttachment> (p.apvts, "imager", imagerLamp);
    imagerLamp.setTooltip (EditorHints::imager);
    addAndMakeVisible (imagerLamp);
    setupLabel (imagerLabel, "IMAGER");
    setupLabel (typeLabel, "TYPE");
    addAndMakeVisible (spreadButtons);

    singleKnob (driveKnob, driveAttachment, "drive", "0", "100", driveLabel, "DRIVE");
    driveKnob.setTooltip (EditorHints::drive);
    singleKnob (duckKnob, duckAttachment, "duck", "0", "100", duckLabel, "DUCK");
    duckKnob.setTooltip (EditorHints::duck);
    singleKnob (mixKnob, mixAttachment, "mix", "DRY", "WET", mixLabel, "MIX");

    syncLamp.setClickingTogglesState (true);
    pingPongLamp.setClickingTogglesState (true);
    linkTimeAttachment = std::make_unique<ButtonAttachment> (p.apvts, "linkTime", linkTimeButton);
    linkFeedbackAttachment = std::make_unique<ButtonAttachment> (p.apvts, "linkFeedback", linkFeedbackButton);
    linkShapeAttachment = std::make_unique<ButtonAttachment> (p.apvts, "linkShape", linkShapeButton);
    stackAttachment = std::make_unique<ButtonAttachment> (p.apvts, "stackPitch", stackButton);
    syncAttachment = std::make_unique<ButtonAttachment> (p.apvts, "sync", syncLamp);
    pingPongAttachment = std::make_unique<ButtonAttachment> (p.apvts, "pingPong", pingPongLamp);

    const auto lines = [] (const auto& texts) { return juce::StringArray (std::begin (texts), (int) std::size (texts)); };
    modeButtons.setTooltips (lines (EditorHints::modes));
    timingButtons.setTooltips (lines (EditorHints::timings));
    spreadButtons.setTooltips (lines (EditorHints::spreads));
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i].setTooltip (EditorHints::curvePresets[i]);
    syncLamp.setTooltip (EditorHints::sync);
    pingPongLamp.setTooltip (EditorHints::pingPong);
    linkTimeButton.setTooltip (EditorHints::linkDelay);
    linkFeedbackButton.setTooltip (EditorHints::linkRepeats);
    linkShapeButton.setTooltip (EditorHints::linkShape);
    for (auto& button : eqOnButtons)
        button.setTooltip (EditorHints::eqOn);
    for (size_t i = 0; i < 2; ++i)
    {
        delayKnobs[i].setTooltip (EditorHints::delay);
        repeatsKnobs[i].setTooltip (EditorHints::repeats);
    }
    colorKnob.setTooltip (EditorHints::color);
    widthKnob.setTooltip (EditorHints::width);
    mixKnob.setTooltip (EditorHints::mix);
    titleButton.setTooltip (EditorHints::title);

    titleButton.onClick = [this] {
        sizeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&titleButton));
    };
    titleButton.setWantsKeyboardFocus (false);
    titleButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (titleButton);

    resizeCorner.setTooltip (EditorHints::resizeCorner);
    resizeCorner.onDragStart = [this] { cornerDragFrom = shownSize; };
    resizeCorner.onDrag = [this] (juce::Point<int> moved) {
        if (const float size = sizeForCornerDrag (cornerDragFrom, moved); ! juce::approximatelyEqual (size, shownSize))
            pickWindowSize (size);
    };
    addAndMakeVisible (resizeCorner);

    setSize (editorWidth, editorHeight);
    const auto saved = UserSettings::readWindowSize();
    chosenSize = saved.step;
    settingsProblem = saved.problem;
    applyScale();
    // The first tick binds the delay knobs and applies the accent before anything is shown.
    tick();
}

MirvaneEditor::~MirvaneEditor()
{
    // A knob held while the window closes: its attachment goes without the drag's end, which
    // would leave the host in touch for that parameter.
    if (heldKnob != nullptr)
        parameter (processorRef, heldKnob->getProperties()[boundParameter].toString()).endChangeGesture();
    setLookAndFeel (nullptr);
}

void MirvaneEditor::setupKnob (Knob& knob)
{
    knob.setPopupDisplayEnabled (true, true, this, 2000);
    knob.onDragStart = [this, &knob] { heldKnob = &knob; };
    knob.onDragEnd = [this] { heldKnob = nullptr; };
    knob.onMenu = [this, &knob] {
        knobMenu (knob).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&knob).withParentComponent (this));
    };
    knob.onEnterValue = [this, &knob] { enterValue (knob); };
    // A wheel notch or a key: one gesture; a burst of notches is one undo step, as in the EQ view.
    knob.onStep = [this, &knob] (double value, bool burst) {
        auto& param = boundTo (knob);
        const EditHistory::ScopedStep step (processorRef.history, param.getName (64), burst);
        param.beginChangeGesture();
        param.setValueNotifyingHost (param.convertTo0to1 ((float) value));
        param.endChangeGesture();
    };
    addAndMakeVisible (knob);
}

void MirvaneEditor::bindKnob (Knob& knob, std::unique_ptr<SliderAttachment>& attachment, const juce::String& id)
{
    attachment.reset();
    attachment = std::make_unique<SliderAttachment> (processorRef.apvts, id, knob);
    knob.getProperties().set (boundParameter, id);
    knob.setUnit (knobUnit (id));
}

juce::RangedAudioParameter& MirvaneEditor::boundTo (const Knob& knob) const
{
    return parameter (processorRef, knob.getProperties()[boundParameter].toString());
}

juce::PopupMenu MirvaneEditor::knobMenu (Knob& knob)
{
    auto& param = boundTo (knob);
    const juce::Component::SafePointer<MirvaneEditor> editor (this);
    const juce::Component::SafePointer<Knob> target (&knob);
    juce::PopupMenu menu;
    menu.addItem ("Enter value...", [editor, target] {
        if (editor != nullptr && target != nullptr)
            editor->enterValue (*target);
    });
    menu.addItem ("Reset to default", [&param] {
        param.beginChangeGesture();
        param.setValueNotifyingHost (param.getDefaultValue());
        param.endChangeGesture();
    });
    if (auto* host = getHostContext())
        if (const auto hostMenu = host->getContextMenuForParameter (&param))
        {
            const auto entries = hostMenu->getEquivalentPopupMenu();
            if (entries.containsAnyActiveItems())
            {
                menu.addSeparator();
                for (juce::PopupMenu::MenuItemIterator it (entries); it.next();)
                    menu.addItem (it.getItem());
            }
        }
    return menu;
}

void MirvaneEditor::enterValue (Knob& knob)
{
    valueField.getProperties().set (boundParameter, knob.getProperties()[boundParameter]);
    valueField.setJustification (juce::Justification::centred);
    valueField.setText (knob.getTextFromValue (knob.getValue()), false);
    const auto area = knob.getBounds();
    valueField.setBounds (area.withSizeKeepingCentre (juce::jmin (area.getWidth(), 84), 24));
    valueField.setVisible (true);
    valueField.toFront (true);
    valueField.grabKeyboardFocus();
    valueField.selectAll();
}

void MirvaneEditor::commitTypedValue()
{
    if (! valueField.isVisible())
        return;
    valueField.setVisible (false);
    auto& param = parameter (processorRef, valueField.getProperties()[boundParameter].toString());
    if (const auto value = typedValue (param, valueField.getText()))
    {
        param.beginChangeGesture();
        param.setValueNotifyingHost (*value);
        param.endChangeGesture();
    }
}

void MirvaneEditor::setupLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (compat::font (11.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

void MirvaneEditor::setLegends (juce::Slider& knob, const juce::String& minText, const juce::String& maxText)
{
    knob.getProperties().set ("minText", minText);
    knob.getProperties().set ("maxText", maxText);
}

// A preset always writes both channels, linked or not.
void MirvaneEditor::applyPreset (int index)
{
    const auto before = processorRef.storedShapes();
    const auto curve = makeCurvePreset ((CurvePreset) index);
    processorRef.setCurve (curve.data(), -1);
    processorRef.shapesEdited (presetButtons[(size_t) index].getButtonText() + " curve", before);
    repeatView.refresh();
}

void MirvaneEditor::setPage (int newPage)
{
    page = newPage;
    for (int i = 0; i < 4; ++i)
        pageButtons[(size_t) i].setToggleState (i == page, juce::dontSendNotification);
    hintLabel.setBounds (page < 2 ? hintAreaShape : hintAreaEq);

    repeatView.setVisible (page < 2);
    repeatView.setPitchMode (page == 1);
    eqView.setVisible (page >= 2);
    if (page >= 2)
        eqView.setSection (page - 2);

    for (auto& preset : presetButtons)
        preset.setVisible (page == 0);
    stackButton.setVisible (page == 1);
    linkShapeButton.setVisible (page < 2);
    eqOnButtons[0].setVisible (page == 2);
    eqOnButtons[1].setVisible (page == 3);

    hintLabel.setText (EditorHints::forPage (page), juce::dontSendNotification);
}

void MirvaneEditor::resized()
{
    const int c = std::max (0, getWidth() - 32);
    auto area = juce::Rectangle<int> (16, 0, c, getHeight());

    auto header = area.removeFromTop (52);
    const float titleWidth = compat::textWidth (compat::font (nameHeight, juce::Font::bold), "Mirvane")
                             + compat::textWidth (compat::font (bylineHeight, juce::Font::bold), byline);
    titleButton.setBounds (12, 8, juce::roundToInt (titleWidth) + 8, 36);  // 4 px around the text
    modeButtons.setBounds (header.removeFromRight (std::min (240, c)).reduced (0, 12));
    header.removeFromRight (std::min (10, header.getWidth()));
    redoButton.setBounds (header.removeFromRight (std::min (30, header.getWidth())).reduced (0, 12));
    undoButton.setBounds (header.removeFromRight (std::min (30, header.getWidth())).reduced (0, 12));
    header.removeFromRight (std::min (6, header.getWidth()));
    presetBar.setBounds (header.removeFromRight (std::min (190, header.getWidth())).reduced (0, 12));

    const auto viewRow = area.removeFromTop (240);
    repeatView.setBounds (viewRow);
    eqView.setBounds (viewRow);

    auto tabs = area.removeFromTop (40).reduced (0, 7);
    // Screen order PRE EQ, LEVEL, PITCH, POST EQ.
    const int tabOrder[] = { 2, 0, 1, 3 };
    const int tabWidths[] = { 72, 62, 62, 72 };
    for (int k = 0; k < 4; ++k)
        pageButtons[(size_t) tabOrder[k]].setBounds (tabs.removeFromLeft (std::min (tabWidths[k], tabs.getWidth())));
    tabs.removeFromLeft (std::min (12, tabs.getWidth()));

    const juce::Rectangle<int> sharedSwitch (tabs.getX(), tabs.getY(), 90, tabs.getHeight());
    stackButton.setBounds (sharedSwitch);
    for (auto& toggle : eqOnButtons)
        toggle.setBounds (sharedSwitch);
    hintAreaEq = { tabs.getX() + 100, tabs.getY(), std::max (0, tabs.getWidth() - 100), tabs.getHeight() };
    for (auto& preset : presetButtons)
        preset.setBounds (tabs.removeFromLeft (std::min (84, tabs.getWidth())));
    tabs.removeFromLeft (std::min (12, tabs.getWidth()));
    linkShapeButton.setBounds (tabs.removeFromLeft (std::min (92, tabs.getWidth())));
    hintAreaShape = tabs;
    hintLabel.setBounds (page < 2 ? hintAreaShape : hintAreaEq);

    scopeView.setBounds (area.removeFromTop (std::min (130, area.getHeight())));
    area.removeFromTop (std::min (10, area.getHeight()));

    const int panelHeight = std::max (0, area.getHeight() - 12);
    panelArea = { 16, area.getY(), c, panelHeight };
    background.invalidate();
    const int y0 = area.getY() + (panelHeight - 236) / 2;

    const auto knobWithCaption = [] (juce::Slider& knob, juce::Label& caption, int x, int y)
    {
        knob.setBounds (x, y, knobWidth, knobHeight);
        caption.setBounds (x, y + knobHeight, knobWidth, captionHeight);
    };
    for (int i = 0; i < 2; ++i)
    {
        const int rowY = y0 + 130 * i;
        knobWithCaption (delayKnobs[(size_t) i], delayLabels[(size_t) i], 36, rowY);
        knobWithCaption (repeatsKnobs[(size_t) i], repeatsLabels[(size_t) i], 284, rowY);
        lcds[(size_t) i].setBounds (144, rowY + 14, 128, 52);
    }
    linkTimeButton.setBounds (54, y0 + 106, 60, 24);
    linkFeedbackButton.setBounds (302, y0 + 106, 60, 24);

    syncLamp.setBounds (420, y0, 116, 47);
    timingButtons.setBounds (420, y0 + 47, 116, 141);
    pingPongLamp.setBounds (420, y0 + 188, 116, 47);

    const int xR = 16 + c - 116;
    knobWithCaption (duckKnob, duckLabel, xR, y0);
    knobWithCaption (mixKnob, mixLabel, xR, y0 + 130);

    // G is the middle column's centre, between the SYNC column's right edge (536) and the
    // right column's divider.
    const int G = (16 + c - 136 + 536) / 2;
    dividerX = { 400, 16 + c - 136, (G + 437) / 2 };
    knobWithCaption (colorKnob, colorLabel, G - 99, y0);
    knobWithCaption (driveKnob, driveLabel, G + 3, y0);
    knobWithCaption (widthKnob, widthLabel, G - 99, y0 + 130);
    typeLabel.setBounds (G - 1, y0 + 129, 60, 14);
    spreadButtons.setBounds (G + 3, y0 + 145, 52, 66);
    imagerLabel.setBounds (G + 55, y0 + 129, 52, 14);
    imagerLamp.setBounds (G + 67, y0 + 145, 30, 22);

    constexpr int cornerSize = 14;
    resizeCorner.setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
}

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo.
bool MirvaneEditor::keyPressed (const juce::KeyPress& key)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // With nothing to undo or redo the key is the host's (its own undo, say).
    auto& history = processorRef.history;
    if (key == juce::KeyPress ('z', ctrl, 0) && history.canUndo())
    {
        history.undo();
        return true;
    }
    const bool redoKey = key == juce::KeyPress ('z', ctrl | juce::ModifierKeys::shiftModifier, 0) || key == juce::KeyPress ('y', ctrl, 0);
    if (redoKey && history.canRedo())
    {
        history.redo();
        return true;
    }
    return false;
}

// Any click into the window (a child's included) gives it the keyboard focus, as a DAW's
// plug-in window expects.
void MirvaneEditor::mouseDown (const juce::MouseEvent&)
{
    if (! hasKeyboardFocus (false))
        grabKeyboardFocus();
}

// The buttons name the step they would undo or redo; an idle tick only compares.
void MirvaneEditor::updateHistoryButtons()
{
    const auto& history = processorRef.history;
    const auto refreshButton = [] (juce::TextButton& button, juce::String& shown, const juce::String& step,
                                   const char* named, const char* none)
    {
        if (step == shown && button.isEnabled() == step.isNotEmpty())
            return;
        shown = step;
        button.setEnabled (step.isNotEmpty());
        button.setTooltip (step.isEmpty() ? juce::String (none) : juce::String (named) + step);
    };
    refreshButton (undoButton, shownUndo, history.undoName(), "Undo: ", "Nothing to undo");
    refreshButton (redoButton, shownRedo, history.redoName(), "Redo: ", "Nothing to redo");
}

void MirvaneEditor::paint (juce::Graphics& g)
{
    // The panel's gradient covers most of the window: drawn once per size and accent, not on
    // every repaint of a control in front of it.
    background.draw (g, getLocalBounds(), [this] (juce::Graphics& layer) { paintBackground (layer); });
}

void MirvaneEditor::paintBackground (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    // The name's first and last three letters take the mode's accent. The smaller byline sits
    // on the name's baseline (one attributed string would align it to the name's top).
    const juce::Rectangle<float> titleArea { 16.0f, 4.0f, 580.0f, 48.0f };
    const auto nameFont = compat::font (nameHeight, juce::Font::bold);
    juce::AttributedString name;
    name.setJustification (juce::Justification::centredLeft);
    name.append ("M", nameFont, look.accent);
    name.append ("irv", nameFont, Palette::text);
    name.append ("ane", nameFont, look.accent);
    name.draw (g, titleArea);

    const float baseline = titleArea.getCentreY() - 0.5f * nameFont.getHeight() + nameFont.getAscent();
    juce::GlyphArrangement bylineGlyphs;
    bylineGlyphs.addLineOfText (compat::font (bylineHeight, juce::Font::bold), byline,
                                titleArea.getX() + compat::textWidth (nameFont, "Mirvane"), baseline);
    g.setColour (Palette::text);
    bylineGlyphs.draw (g);

    const auto panel = panelArea.toFloat();
    g.setGradientFill ({ juce::Colour (0xFF202328), 0.0f, panel.getY(), juce::Colour (0xFF16181C), 0.0f, panel.getBottom(), false });
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (juce::Colour (0x99000000));
    g.drawRoundedRectangle (panel.reduced (0.5f), 8.0f, 1.0f);

    g.setColour (juce::Colour (0x0DFFFFFF));
    if (panelArea.getRight() - 8 > panelArea.getX() + 8)
        g.fillRect (panelArea.getX() + 8, panelArea.getY() + 1, panelArea.getWidth() - 16, 1);

    g.setColour (Palette::outline);
    const int top = panelArea.getY(), bottom = panelArea.getBottom();
    if (top + 18 < bottom - 18)
        for (int x : dividerX)
            g.fillRect (x, top + 18, 1, bottom - top - 36);
}
