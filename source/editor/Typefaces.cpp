#include "Typefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

void useDejaVuTypefaces()
{
    // JUCE resolves every font through the default look-and-feel, whichever component draws.
    // Its default monospaced choice is already DejaVu Sans Mono when that is installed (first on
    // its list); its sans-serif list prefers four other families to DejaVu Sans, so that one is
    // named outright. Changing the name clears JUCE's typeface cache.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("DejaVu Sans");
}
