#pragma once

#include "look/Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What Mirvane's LV2 window shows instead of the editor when the host hands it an instance
// made by another copy of the library: which copy to remove, and where this window comes from.
class ForeignCopyNotice : public juce::Component
{
public:
    // `otherCopy` is the folder of the other loaded copy, or empty when it cannot be told.
    ForeignCopyNotice (const juce::String& otherCopy, const juce::String& thisCopy);

    static std::unique_ptr<ForeignCopyNotice> forThisProcess();

    // The first line, as shown.
    juce::String message() const { return headline; }

    void paint (juce::Graphics& g) override;

private:
    DejaVuTypefaces typefaces;
    juce::String headline, detail;
};

// The bundle folders of the loaded libraries that share this library's file name, this one's
// own first. Read from the process's list of loaded objects, never from the instance.
juce::StringArray loadedCopiesOfThisLibrary();
