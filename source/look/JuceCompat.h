#pragma once

// The few JUCE calls whose spelling differs between JUCE 7 (what Debian ships) and JUCE 8.
// Everything else in the interface uses calls both versions share, so moving to JUCE 8
// touches this file only.

#include <juce_graphics/juce_graphics.h>

namespace compat
{
// A font in the default sans-serif typeface: juce::FontOptions (height, style) in JUCE 8.
inline juce::Font font (float height, int style = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}

// A font in the default monospaced typeface.
inline juce::Font monoFont (float height, int style = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, style));
#else
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, style);
#endif
}

// The width a single line of text takes in a font.
inline float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}
} // namespace compat
