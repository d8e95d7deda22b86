#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Text is drawn in DejaVu Sans and DejaVu Sans Mono, carried inside the binary: JUCE would
// otherwise pick typefaces from whatever fonts are installed (a new font package would change
// every picture, a machine without DejaVu would show no text at all).
//
// While any holder lives, every font Mirvane draws in the default sans-serif or monospaced
// typeface, plain or bold, resolves to the embedded faces; the last holder to go hands font
// resolution back to JUCE. The window's look holds one; tests and tools hold one for their run.
// Message thread only.
class DejaVuTypefaces
{
public:
    DejaVuTypefaces();
    ~DejaVuTypefaces();
    DejaVuTypefaces (const DejaVuTypefaces&) = delete;
    DejaVuTypefaces& operator= (const DejaVuTypefaces&) = delete;

private:
    class Resolver;
    juce::SharedResourcePointer<Resolver> resolver;
};
