#include "DescribedMenuItem.h"

DescribedMenuItem::DescribedMenuItem (juce::String itemText, const juce::String& description) : text (std::move (itemText))
{
    setTooltip (description);
}

void DescribedMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (text, false, -1, idealWidth, idealHeight);
}

void DescribedMenuItem::paint (juce::Graphics& g)
{
    const auto* item = getItem();
    const bool enabled = item == nullptr || item->isEnabled;
    const bool ticked = item != nullptr && item->isTicked;
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, enabled, isItemHighlighted(), ticked, false, text, {}, nullptr, nullptr);
}
