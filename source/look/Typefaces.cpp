/*
 * Loads the four embedded faces and answers JUCE's font lookups with them. The
 * SharedResourcePointer in each DejaVuTypefaces shares a single Resolver, created with the first
 * holder and destroyed with the last.
 */
#include "Typefaces.h"

#include "MirvaneFonts.h"

namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

// JUCE resolves every font through the default look-and-feel, whichever component draws, so
// the resolver becomes that default while it lives. It draws nothing itself: its colours are
// JUCE's own defaults.
class DejaVuTypefaces::Resolver : public juce::LookAndFeel_V4
{
public:
    Resolver()
    {
        // The faces are members, so they are loaded before this body makes the resolver reachable.
        juce::LookAndFeel::setDefaultLookAndFeel (this);
        // Typefaces cached earlier would otherwise go on being used in place of the embedded ones.
        juce::Typeface::clearTypefaceCache();
    }

    ~Resolver() override
    {
        // Another look may have become the default in the meantime, and that one is left in place.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        const auto name = font.getTypefaceName();
        // Matches both JUCE's placeholder for the default typeface and the real name; only bold is
        // told apart, so italic gets an upright face.
        if (name == juce::Font::getDefaultSansSerifFontName() || name == "DejaVu Sans")
            return font.isBold() ? sansBold : sans;
        if (name == juce::Font::getDefaultMonospacedFontName() || name == "DejaVu Sans Mono")
            return font.isBold() ? monoBold : mono;
        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }

private:
    juce::Typeface::Ptr sans = load (MirvaneFonts::DejaVuSans_ttf, MirvaneFonts::DejaVuSans_ttfSize);
    juce::Typeface::Ptr sansBold = load (MirvaneFonts::DejaVuSansBold_ttf, MirvaneFonts::DejaVuSansBold_ttfSize);
    juce::Typeface::Ptr mono = load (MirvaneFonts::DejaVuSansMono_ttf, MirvaneFonts::DejaVuSansMono_ttfSize);
    juce::Typeface::Ptr monoBold = load (MirvaneFonts::DejaVuSansMonoBold_ttf, MirvaneFonts::DejaVuSansMonoBold_ttfSize);
};

// Defined here because the shared pointer needs the complete Resolver, which the header only
// declares.
DejaVuTypefaces::DejaVuTypefaces() = default;
DejaVuTypefaces::~DejaVuTypefaces() = default;
