/*
 * A timer polls the item's highlight and passes it to showNote, which creates or destroys the
 * note. The note is a child of the component that holds the menu, not of the item, so it can lie
 * outside the menu's bounds; the item still owns it. Its place is worked out once, when it is
 * created.
 */
#include "DescribedMenuItem.h"

#include "JuceCompat.h"
#include "Palette.h"

namespace
{
constexpr int noteWidth = 240, notePadding = 8, noteGap = 4;
constexpr float noteFontHeight = 12.5f;
// How often the item looks whether its highlight moved (the menu tells custom items nothing).
constexpr int highlightCheckMs = 40;
// The name JUCE gives a popup menu's window (and each submenu's).
constexpr const char* popupMenuWindowName = "menu";

// The description on a backing of the menu's own colours, wrapped to the note's width.
class MenuNote : public juce::Component
{
public:
    explicit MenuNote (const juce::String& text)
    {
        juce::AttributedString words;
        words.append (text, compat::font (noteFontHeight), Palette::text);
        words.setWordWrap (juce::AttributedString::byWord);
        // The text wraps at 240 - 2 * 8 = 224 pixels, and its height, rounded up, then sets the
        // note's own.
        layout.createLayout (words, (float) (noteWidth - 2 * notePadding));
        setSize (noteWidth, (int) std::ceil (layout.getHeight()) + 2 * notePadding);
        // Clicks pass through to whatever lies under the note.
        setInterceptsMouseClicks (false, false);
        setAlwaysOnTop (true);
    }

    void paint (juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat();
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (Palette::outline);
        g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
        layout.draw (g, area.reduced ((float) notePadding));
    }

private:
    juce::TextLayout layout;
};
} // namespace

DescribedMenuItem::DescribedMenuItem (juce::String itemText, const juce::String& description)
    : text (std::move (itemText)), line (description)
{
    startTimer (highlightCheckMs);
}

DescribedMenuItem::~DescribedMenuItem()
{
    showNote (false);
}

void DescribedMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (text, false, -1, idealWidth, idealHeight);
}

void DescribedMenuItem::paint (juce::Graphics& g)
{
    const auto* item = getItem();
    // Without an item to ask, it is drawn enabled and unticked.
    const bool enabled = item == nullptr || item->isEnabled;
    const bool ticked = item != nullptr && item->isTicked;
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, enabled, isItemHighlighted(), ticked, false, text, {}, nullptr, nullptr);
}

void DescribedMenuItem::timerCallback()
{
    showNote (isItemHighlighted() && isShowing());
}

// Climbs until the parent is on the desktop or has no parent itself, so the result sits directly
// below that top component. Null when the item has no parent, or its parent has none.
juce::Component* DescribedMenuItem::menuWindow() const
{
    auto* window = getParentComponent();
    while (window != nullptr && window->getParentComponent() != nullptr && window->getParentComponent()->getParentComponent() != nullptr
           && ! window->getParentComponent()->isOnDesktop())
        window = window->getParentComponent();
    return window != nullptr && window->getParentComponent() != nullptr ? window : nullptr;
}

void DescribedMenuItem::showNote (bool shown)
{
    // The timer calls this on every tick, so a note already up is left alone rather than rebuilt.
    // Where no window is found nothing is stored, and the next tick tries again.
    if (shown == (noteComponent != nullptr))
        return;
    if (! shown || line.isEmpty())
    {
        noteComponent.reset();
        return;
    }
    auto* window = menuWindow();
    if (window == nullptr)
        return;
    auto* holder = window->getParentComponent();
    auto note = std::make_unique<MenuNote> (line);
    const auto menu = window->getBounds();
    const int top = holder->getLocalPoint (this, juce::Point<int>()).y;
    // Level with the item, but moved up to stay inside: in a holder 400 high, a note 60 high for
    // an item at 380 goes to 340. The inner jmax keeps the range valid when the note is taller
    // than the holder, which puts it at 0.
    const int y = juce::jlimit (0, juce::jmax (0, holder->getHeight() - note->getHeight()), top);
    const juce::Rectangle<int> right (menu.getRight() + noteGap, y, note->getWidth(), note->getHeight());
    // For a menu from x = 300 to 450 the right place starts at 454 and the left one at 300 - 4 -
    // 240 = 56.
    const auto left = right.withX (menu.getX() - noteGap - note->getWidth());
    // The side with room that hides no other menu of the same popup (the one a submenu came
    // from), else the side with room.
    const auto fits = [holder] (juce::Rectangle<int> area) { return holder->getLocalBounds().contains (area); };
    const auto hidesAMenu = [holder, window] (juce::Rectangle<int> area) {
        for (auto* other : holder->getChildren())
            if (other != window && other->isVisible() && other->getName() == popupMenuWindowName && other->getBounds().intersects (area))
                return true;
        return false;
    };
    // Right wins whenever it fits, unless it covers another menu and the left both fits and covers
    // none. If right does not fit, left is used without a further check.
    const bool useRight = fits (right) && (! hidesAMenu (right) || ! fits (left) || hidesAMenu (left));
    note->setTopLeftPosition (useRight ? right.getPosition() : left.getPosition());
    holder->addAndMakeVisible (*note);
    // The holder keeps only a pointer to its child; destroying the note through this member also
    // takes it out of the holder.
    noteComponent = std::move (note);
}
