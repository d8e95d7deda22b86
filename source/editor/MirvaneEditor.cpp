/*
 * Builds the plug-in window, lays it out and paints what lies behind its controls. The constructor
 * wires buttons to the processor, then sets the size, applies the saved scale and runs one tick.
 * setPage decides which of the controls sharing the display and tab rows are visible, while
 * resized gives all of them bounds, hidden or not. resized also stores the panel rectangles that
 * paintBackground later draws into a cached layer, so the two must agree on geometry. Curve
 * presets and the history buttons go through the processor's undo history.
 */
#include "MirvaneEditor.h"

#include "EditorHints.h"
#include "UserSettings.h"
#include "look/JuceCompat.h"
#include "processor/PitchSnap.h"

namespace
{
constexpr int editorWidth = 920, editorHeight = 750;
// The leading space is the gap between name and byline; it is measured and drawn with the text.
constexpr const char* byline = " by Ostrale X Harrow Kit Works";
constexpr float nameHeight = 28.0f, bylineHeight = 16.0f;
// After the byline, the small arrow that says the title opens a menu (the window's sizes).
constexpr int menuArrowWidth = 14;

// `id` must name an existing parameter: a debug build stops at the assertion, and there is no
// fallback for an unknown one.
juce::RangedAudioParameter& parameter (MirvaneProcessor& p, const juce::String& id)
{
    auto* found = p.apvts.getParameter (id);
    jassert (found != nullptr);
    return *found;
}

} // namespace

MirvaneEditor::MirvaneEditor (MirvaneProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      repeatView (p),
      scopeView (p),
      modeButtons (parameter (p, "mode"), { "Tape", "Analog", "Digital" }, false),
      presetBar (p),
      eqView (p),
      knobs (p, *this)
{
    setLookAndFeel (&look);
    look.tooltipArea = this;
    // Tab walks the knobs and switches of this window in reading order, and no further.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // Colours set on the look serve as defaults for every child that sets none of its own.
    look.setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    look.setColour (juce::TextButton::buttonColourId, Palette::panel);
    look.setColour (juce::TextButton::textColourOffId, Palette::text);
    look.setColour (juce::TextButton::textColourOnId, Palette::background);
    look.setColour (juce::Label::textColourId, Palette::dim);
    look.setColour (juce::BubbleComponent::backgroundColourId, Palette::panel);
    look.setColour (juce::BubbleComponent::outlineColourId, Palette::outline);
    look.setColour (juce::TooltipWindow::textColourId, Palette::text);

    // Children added later lie in front. The meters sit inside the scope's bounds, so they must
    // follow it, and the knob panel spans the scope's row as well.
    for (auto* c : std::initializer_list<juce::Component*> { &repeatView, &scopeView, &meters, &modeButtons, &knobs,
                                                             &linkShapeButton, &hintLabel })
        addAndMakeVisible (c);

    // Joined edges make the four buttons read as one strip, rounded only at its two ends.
    const int presetEdges[] = { juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
                                juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft };
    for (int i = 0; i < 4; ++i)
    {
        auto& button = presetButtons[(size_t) i];
        button.setButtonText (curvePresetNames[i]);
        // `i` is captured by value because the click comes long after the loop. It serves as both
        // the index of the name and the CurvePreset, so the two orders must match.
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
        // Tab skips these two buttons.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    addAndMakeVisible (presetBar);
    // Keys reach the window once it has the focus, which a click into it gives (see mouseDown).
    setWantsKeyboardFocus (true);
    // With `true`, clicks on nested children reach this window's mouseDown too, with positions
    // relative to the child that was clicked.
    addMouseListener (this, true);

    hintLabel.setJustificationType (juce::Justification::centredRight);
    hintLabel.setFont (compat::font (11.5f));
    // A scale of 1 keeps the hint from being squeezed sideways when it is too long for its area.
    hintLabel.setMinimumHorizontalScale (1.0f);

    const char* pageNames[] = { "LEVEL", "PITCH", "PRE EQ", "POST EQ", "PAN", "TONE" };
    constexpr int between = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
    // Indexed by page, not by screen position: PRE EQ (2) is leftmost and POST EQ (3) rightmost,
    // so those two get the free outer edges. Keep this in step with tabOrder in resized.
    const int pageEdges[] = { between, between, juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft, between, between };
    for (int i = 0; i < (int) pageButtons.size(); ++i)
    {
        auto& tab = pageButtons[(size_t) i];
        tab.setButtonText (pageNames[i]);
        tab.onClick = [this, i] { setPage (i); };
        tab.setConnectedEdges (pageEdges[i]);
        addAndMakeVisible (tab);
    }
    pageButtons[2].setTooltip (EditorHints::preEqTab);
    pageButtons[3].setTooltip (EditorHints::postEqTab);
    pageButtons[4].setTooltip (EditorHints::panTab);
    pageButtons[5].setTooltip (EditorHints::toneTab);

    // Added hidden, like the EQ, STACK and snap buttons below; setPage shows each on its own page.
    addChildComponent (eqView);
    for (int i = 0; i < 2; ++i)
    {
        eqOnButtons[(size_t) i].setButtonText ("EQ ON");
        addChildComponent (eqOnButtons[(size_t) i]);
        // Index 0 is the pre EQ and 1 the post EQ, the same order setPage relies on when it shows
        // one of them.
        eqOnAttachments[(size_t) i] = std::make_unique<ButtonAttachment> (p.apvts, i == 0 ? "preOn" : "postOn", eqOnButtons[(size_t) i]);
    }
    addChildComponent (stackButton);
    stackButton.setTooltip (EditorHints::stack);
    addChildComponent (snapButton);
    snapButton.setTooltip (EditorHints::snap);
    // The menu is built anew for each click, so its tick shows the set in use at that moment. With
    // this window as parent it opens inside the window and follows its scale.
    snapButton.onClick = [this] { snapMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&snapButton).withParentComponent (this)); };

    // Runs after the page controls are set up, since it switches their visibility. The hint areas
    // are still empty here; resized fills them and places the hint again.
    setPage (0);

    linkShapeAttachment = std::make_unique<ButtonAttachment> (p.apvts, "linkShape", linkShapeButton);
    stackAttachment = std::make_unique<ButtonAttachment> (p.apvts, "stackPitch", stackButton);
    modeButtons.setTooltips (juce::StringArray (std::begin (EditorHints::modes), (int) std::size (EditorHints::modes)));
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i].setTooltip (EditorHints::curvePresets[i]);
    linkShapeButton.setTooltip (EditorHints::linkShape);
    for (auto& button : eqOnButtons)
        button.setTooltip (EditorHints::eqOn);
    titleButton.setTooltip (EditorHints::title);

    titleButton.onClick = [this] {
        sizeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&titleButton));
    };
    titleButton.setWantsKeyboardFocus (false);
    titleButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (titleButton);

    resizeCorner.setTooltip (EditorHints::resizeCorner);
    // The size at the press is kept because `moved` counts from there, not from the previous mouse
    // move.
    resizeCorner.onDragStart = [this] { cornerDragFrom = shownSize; };
    resizeCorner.onDrag = [this] (juce::Point<int> moved) {
        // Many mouse moves land on the same step; only a change of step is picked, so the choice
        // is not stored again at each move.
        if (const float size = sizeForCornerDrag (cornerDragFrom, moved); ! juce::approximatelyEqual (size, shownSize))
            pickWindowSize (size);
    };
    addAndMakeVisible (resizeCorner);

    // Runs resized at once, so every control has its bounds before the scale is applied and the
    // first tick runs.
    setSize (editorWidth, editorHeight);
    // The stored pick goes into chosenSize before applyScale runs; what went wrong in reading it,
    // if anything, is kept in settingsProblem.
    const auto saved = UserSettings::readWindowSize();
    chosenSize = saved.step;
    settingsProblem = saved.problem;
    applyScale();
    // The first tick binds the delay knobs and applies the accent before anything is shown.
    tick();
}

MirvaneEditor::~MirvaneEditor()
{
    // The look is a member and is destroyed before the base component, which must not still point
    // to it by then.
    setLookAndFeel (nullptr);
}

juce::PopupMenu MirvaneEditor::snapMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Snap pitch to");
    // Sets are numbered from 0 to setCount - 1. Each item captures its number by value, as the
    // menu is answered after this method has returned.
    for (int set = 0; set < PitchSnap::setCount; ++set)
        menu.addItem (PitchSnap::name (set), true, processorRef.pitchSnap() == set, [this, set] { processorRef.setPitchSnap (set); });
    return menu;
}

// A preset always writes both channels, linked or not.
void MirvaneEditor::applyPreset (int index)
{
    // The old shapes must be read before setCurve overwrites them: shapesEdited needs them for the
    // undo step.
    const auto before = processorRef.storedShapes();
    const auto curve = makeCurvePreset ((CurvePreset) index);
    processorRef.setCurve (curve.data(), -1);
    processorRef.shapesEdited (presetButtons[(size_t) index].getButtonText() + " curve", before);
    // Shows the new curve at once instead of at a later tick.
    repeatView.refresh();
}

// Switches the window to page 0 to 5. It only changes visibility, the lane or EQ section and the
// hint; the bounds come from resized.
void MirvaneEditor::setPage (int newPage)
{
    page = newPage;
    // No notification, because a tab's click handler calls setPage and would run it again from
    // inside this loop.
    for (int i = 0; i < (int) pageButtons.size(); ++i)
        pageButtons[(size_t) i].setToggleState (i == page, juce::dontSendNotification);
    const bool eqPage = page == 2 || page == 3;
    hintLabel.setBounds (eqPage ? hintAreaEq : hintAreaShape);

    repeatView.setVisible (! eqPage);
    // Pages without a lane of their own, the EQ pages included, fall back to the level lane; on
    // those the view is hidden anyway.
    repeatView.setLane (page == 1 ? RepeatLane::pitch : page == 4 ? RepeatLane::pan : page == 5 ? RepeatLane::tone : RepeatLane::level);
    eqView.setVisible (eqPage);
    // Page 2 becomes section 0 (pre) and page 3 section 1 (post).
    if (eqPage)
        eqView.setSection (page - 2);

    for (auto& preset : presetButtons)
        preset.setVisible (page == 0);
    stackButton.setVisible (page == 1);
    snapButton.setVisible (page == 1);
    linkShapeButton.setVisible (! eqPage);
    eqOnButtons[0].setVisible (page == 2);
    eqOnButtons[1].setVisible (page == 3);

    hintLabel.setText (EditorHints::forPage (page), juce::dontSendNotification);
}

void MirvaneEditor::resized()
{
    // At the full 920 px this is 888, a margin of 16 on each side. The std::min and std::max
    // limits below let a smaller window yield empty rectangles rather than negative sizes.
    const int c = std::max (0, getWidth() - 32);
    auto area = juce::Rectangle<int> (16, 0, c, getHeight());

    auto header = area.removeFromTop (52);
    // Measured with the fonts and strings paintBackground draws, so that the click area covers the
    // painted title; change both together.
    const float titleWidth = compat::textWidth (compat::font (nameHeight, juce::Font::bold), "Mirvane")
                             + compat::textWidth (compat::font (bylineHeight, juce::Font::bold), byline);
    titleButton.setBounds (12, 8, juce::roundToInt (titleWidth) + 8 + menuArrowWidth, 36);  // 4 px around the text
    modeButtons.setBounds (header.removeFromRight (std::min (204, c)).reduced (0, 12));
    header.removeFromRight (std::min (10, header.getWidth()));
    redoButton.setBounds (header.removeFromRight (std::min (30, header.getWidth())).reduced (0, 12));
    undoButton.setBounds (header.removeFromRight (std::min (30, header.getWidth())).reduced (0, 12));
    header.removeFromRight (std::min (6, header.getWidth()));
    presetBar.setBounds (header.removeFromRight (std::min (226, header.getWidth())).reduced (0, 12));

    const auto viewRow = area.removeFromTop (240);
    // Both views get the same row, as setPage shows just one of them at a time.
    repeatView.setBounds (viewRow);
    eqView.setBounds (viewRow);

    auto tabs = area.removeFromTop (40).reduced (0, 7);
    // Screen order PRE EQ, LEVEL, PITCH, PAN, TONE, POST EQ.
    const int tabOrder[] = { 2, 0, 1, 4, 5, 3 };
    // Paired with tabOrder by screen position: the first width, 66, belongs to page 2. Together
    // the tabs take 346 px.
    const int tabWidths[] = { 66, 56, 56, 46, 52, 70 };
    for (int k = 0; k < (int) std::size (tabOrder); ++k)
        pageButtons[(size_t) tabOrder[k]].setBounds (tabs.removeFromLeft (std::min (tabWidths[k], tabs.getWidth())));
    tabs.removeFromLeft (std::min (12, tabs.getWidth()));

    // STACK and the EQ switches share the place where LEVEL shows its presets. STACK, the gap and
    // the snap button take 90 + 10 + 170 = 270 px, within the presets' 4 x 78 = 312, so they stay
    // clear of LINK L/R.
    const juce::Rectangle<int> sharedSwitch (tabs.getX(), tabs.getY(), 90, tabs.getHeight());
    stackButton.setBounds (sharedSwitch);
    snapButton.setBounds (sharedSwitch.getRight() + 10, sharedSwitch.getY(), 170, sharedSwitch.getHeight());
    for (auto& toggle : eqOnButtons)
        toggle.setBounds (sharedSwitch);
    hintAreaEq = { tabs.getX() + 100, tabs.getY(), std::max (0, tabs.getWidth() - 100), tabs.getHeight() };
    for (auto& preset : presetButtons)
        preset.setBounds (tabs.removeFromLeft (std::min (78, tabs.getWidth())));
    tabs.removeFromLeft (std::min (12, tabs.getWidth()));
    linkShapeButton.setBounds (tabs.removeFromLeft (std::min (84, tabs.getWidth())));
    hintAreaShape = tabs;
    // The areas have just changed, and setPage moves the hint only when it is called, so the
    // current page's area is applied here.
    hintLabel.setBounds (page == 2 || page == 3 ? hintAreaEq : hintAreaShape);

    // The scope's row shares the width with the MOD section at its right.
    const int rowTop = area.getY();
    auto scopeRow = area.removeFromTop (std::min (130, area.getHeight()));
    // Must match KnobPanel::modArea, which places the controls: here the row ends at 904 and the
    // body starts at 904 - 420 = 484; there it is 16 + 888 - 420 = 484. Both are 130 high.
    modArea = scopeRow.removeFromRight (std::min (KnobPanel::modWidth, scopeRow.getWidth()));
    scopeView.setBounds (scopeRow.withTrimmedRight (std::min (10, scopeRow.getWidth())));
    meters.setBounds (scopeView.getBounds().withWidth (std::min (40, scopeView.getWidth())).reduced (0, 8));
    area.removeFromTop (std::min (10, area.getHeight()));

    const int panelHeight = std::max (0, area.getHeight() - 12);
    panelArea = { 16, area.getY(), c, panelHeight };
    // The cached layer holds the panel bodies and dividers at their old places, so it has to be
    // drawn again.
    background.invalidate();

    // The knob panel starts at the scope row's top, not at panelArea. At full size that is y 332
    // to 738, with the body from 472: the 140 px between are its modRowHeight.
    knobs.setBounds (16, rowTop, c, panelArea.getBottom() - rowTop);

    constexpr int cornerSize = 14;
    resizeCorner.setBounds (getWidth() - cornerSize, getHeight() - cornerSize, cornerSize, cornerSize);
}

// The buttons name the step they would undo or redo; an idle tick only compares.
void MirvaneEditor::updateHistoryButtons()
{
    const auto& history = processorRef.history;
    const auto refreshButton = [] (juce::TextButton& button, juce::String& shown, const juce::String& step,
                                   const char* named, const char* none)
    {
        // The enabled state is compared as well as the name. The shown names start as "-", so with
        // an empty history the first call still gets past this test and sets the "Nothing to"
        // tooltip.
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

    // The name is centred on y = 4 + 48 / 2 = 28: half the font height up is its top, and the
    // ascent down from there is its baseline.
    const float baseline = titleArea.getCentreY() - 0.5f * nameFont.getHeight() + nameFont.getAscent();
    juce::GlyphArrangement bylineGlyphs;
    bylineGlyphs.addLineOfText (compat::font (bylineHeight, juce::Font::bold), byline,
                                titleArea.getX() + compat::textWidth (nameFont, "Mirvane"), baseline);
    g.setColour (Palette::text);
    bylineGlyphs.draw (g);

    // The knob panel and the MOD section get the same body: a vertical gradient, a dark rim and a
    // faint highlight.
    for (const auto& body : { panelArea, modArea })
    {
        const auto panel = body.toFloat();
        g.setGradientFill ({ juce::Colour (0xFF202328), 0.0f, panel.getY(), juce::Colour (0xFF16181C), 0.0f, panel.getBottom(), false });
        g.fillRoundedRectangle (panel, 8.0f);
        g.setColour (juce::Colour (0x99000000));
        g.drawRoundedRectangle (panel.reduced (0.5f), 8.0f, 1.0f);

        g.setColour (juce::Colour (0x0DFFFFFF));
        // The highlight stops 8 px short of each side, where the rounded corners begin; a body of
        // 16 px or less has no room for it.
        if (body.getRight() - 8 > body.getX() + 8)
            g.fillRect (body.getX() + 8, body.getY() + 1, body.getWidth() - 16, 1);
    }

    g.setColour (Palette::outline);
    const int top = panelArea.getY(), bottom = panelArea.getBottom();
    // Dividers keep 18 px clear at both ends: for a body from 472 to 738 they start at 490 and are
    // 230 high. The knob panel's x positions are its own, and adding panelArea's left works
    // because both start at x 16.
    if (top + 18 < bottom - 18)
        for (int x : knobs.dividers())
            g.fillRect (panelArea.getX() + x, top + 18, 1, bottom - top - 36);
}
