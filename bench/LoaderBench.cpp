// How long the state loader and the preset reader take on any input up to their size limits:
// the fuzz corpus (which holds the inputs that once hung or crashed the loader) and the largest
// damaged and well-formed inputs we can think of. Each is loaded into a live instance several
// times and the median reported; the worst is held to 100 ms. Run by hand
// (build/test/bench/mirvane-loader-bench [corpus folder]); it prints a table.
#include "processor/MirvaneProcessor.h"
#include "processor/StateBlock.h"
#include "processor/presets/PresetFiles.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double limitMs = 100.0;
constexpr int trials = 5;

juce::MemoryBlock blockOf (const juce::String& text)
{
    juce::MemoryBlock block;
    const auto size = (juce::uint32) text.getNumBytesAsUTF8();
    const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356), juce::ByteOrder::swapIfBigEndian (size + 1) };
    block.append (header, sizeof (header));
    block.append (text.toRawUTF8(), size + 1);
    return block;
}

// Repeats `piece` as often as fits in `bytes`, by doubling (JUCE's repeatedString is fine; this keeps it obvious).
juce::String filled (const juce::String& piece, int bytes)
{
    juce::MemoryOutputStream out;
    while ((int) out.getDataSize() + (int) piece.getNumBytesAsUTF8() <= bytes)
        out << piece;
    return out.toString();
}

juce::String nested (int depth, const char* open, const char* close)
{
    return juce::String::repeatedString (open, depth) + juce::String::repeatedString (close, depth);
}

struct Input
{
    juce::String name;
    juce::MemoryBlock block;
};

std::vector<Input> states (const juce::File& corpus)
{
    std::vector<Input> inputs;
    for (const auto& entry : juce::RangedDirectoryIterator (corpus, false))
    {
        juce::MemoryBlock block;
        entry.getFile().loadFileAsData (block);
        inputs.push_back ({ "corpus: " + entry.getFile().getFileName(), block });
    }

    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const int room = largestStateBytes - 200;
    juce::Random random (11);
    juce::MemoryBlock noise (largestStateBytes);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    std::memcpy (noise.getData(), "VC2!", 4);
    inputs.push_back ({ "4 MB of random bytes", noise });
    inputs.push_back ({ "100,000 nested elements", blockOf (head + "<Mirvane>" + nested (100000, "<P>", "</P>") + "</Mirvane>") });
    inputs.push_back ({ "100,000 nested in the other slot", blockOf (head + "<Mirvane abOther=\"" + nested (100000, "&lt;a&gt;", "&lt;/a&gt;") + "\"/>") });
    inputs.push_back ({ "one 4 MB unknown attribute", blockOf (head + "<Mirvane junk=\"" + filled ("x", room) + "\"/>") });
    inputs.push_back ({ "4 MB of parameters", blockOf (head + "<Mirvane>" + filled ("<PARAM id=\"mix\" value=\"12\"/>", room) + "</Mirvane>") });
    juce::String many;
    for (int i = 0; i < 64; ++i)
        many << " a" << i << "=\"" << i << "\"";
    inputs.push_back ({ "4 MB of elements with 64 attributes", blockOf (head + "<Mirvane>" + filled ("<x" + many + "/>", room) + "</Mirvane>") });
    inputs.push_back ({ "a 4 MB other slot of parameters",
                        blockOf (head + "<Mirvane abSlot=\"B\" abOther=\"&lt;Mirvane curve=&quot;1&quot;&gt;"
                                 + filled ("&lt;PARAM id=&quot;mix&quot; value=&quot;12&quot;/&gt;", room - 100) + "&lt;/Mirvane&gt;\"/>") });
    inputs.push_back ({ "4 MB of character references", blockOf (head + "<Mirvane junk=\"" + filled ("&#x41;", room) + "\"/>") });
    // Just within the check's limits: the most references a long value may carry, the longest
    // value of references alone, the most attributes, the most elements.
    inputs.push_back ({ "4 MB of text, then 60 references", blockOf (head + "<Mirvane junk=\"" + filled ("x", room - 400) + filled ("&#x41;", 360) + "\"/>") });
    inputs.push_back ({ "a 40 KB value of references alone", blockOf (head + "<Mirvane junk=\"" + filled ("&#x41;", 39000) + "\"/>") });
    inputs.push_back ({ "16,000 attributes", blockOf (head + "<Mirvane>" + juce::String::repeatedString ("<x" + many + "/>", 250) + "</Mirvane>") });
    inputs.push_back ({ "4,000 parameters", blockOf (head + "<Mirvane>" + juce::String::repeatedString ("<PARAM id=\"mix\" value=\"12\"/>", 4000) + "</Mirvane>") });
    return inputs;
}

std::vector<Input> presets()
{
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MirvanePreset name=\"P\" version=\"1\">";
    const int room = (int) PresetFiles::largestFile - 200;
    return {
        { "preset: 1 MB of parameters", blockOf (head + "<Mirvane>" + filled ("<PARAM id=\"mix\" value=\"12\"/>", room) + "</Mirvane></MirvanePreset>") },
        { "preset: 100,000 nested elements", blockOf (head + nested (100000, "<P>", "</P>") + "</MirvanePreset>") },
        { "preset: a 1 MB attribute", blockOf (head + "<Mirvane junk=\"" + filled ("x", room) + "\"/></MirvanePreset>") },
    };
}

template <typename Load>
double medianMs (Load&& load)
{
    std::vector<double> times;
    for (int t = 0; t < trials; ++t)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        load();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
// The user's presets menu lists the folder afresh each time it opens: with a link in it to a
// folder of 177,000 files (a sample library), the listing is read only as far as its bounds.
template <typename Report>
void reportListing (Report&& report)
{
    const juce::TemporaryFile folder;
    const auto root = folder.getFile().getChildFile ("presets");
    const auto big = folder.getFile().getChildFile ("samples");
    root.createDirectory();
    big.createDirectory();
    constexpr int files = 177000;
    for (int i = 0; i < files; ++i)
    {
        const auto path = big.getChildFile ("take" + juce::String (i) + ".wav").getFullPathName();
        if (const int fd = ::open (path.toRawUTF8(), O_CREAT | O_WRONLY, 0644); fd >= 0)
            ::close (fd);
    }
    big.createSymbolicLink (root.getChildFile ("Samples"), true);
    PresetFiles::Listing listing;
    const double ms = medianMs ([&] { listing = PresetFiles::list (root); });
    report ("presets listing, a link to 177,000 files", (size_t) files, ms, listing.cutShort ? "" : "not cut short");
    big.deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File corpus (argc > 1 ? juce::String (argv[1]) : juce::File (__FILE__).getSiblingFile ("../tests/fuzz/corpus").getFullPathName());
    auto processor = std::make_unique<MirvaneProcessor>();
    double worst = 0.0;
    juce::String worstName;

    std::printf ("%-44s %10s %9s  %s\n", "input", "bytes", "ms", "result");
    const auto report = [&] (const juce::String& name, size_t bytes, double ms, const juce::String& whyNot) {
        std::printf ("%-44s %10zu %9.2f  %s\n", name.toRawUTF8(), bytes, ms, whyNot.isEmpty() ? "loaded" : ("refused: " + whyNot.substring (0, 60)).toRawUTF8());
        if (ms > worst)
        {
            worst = ms;
            worstName = name;
        }
    };
    for (const auto& input : states (corpus))
    {
        juce::String whyNot;
        const double ms = medianMs ([&] { whyNot = processor->loadState (input.block.getData(), (int) input.block.getSize()); });
        report (input.name, input.block.getSize(), ms, whyNot);
    }
    for (const auto& input : presets())
    {
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (input.block.getData()) + 8, (int) input.block.getSize() - 9);
        juce::String whyNot;
        const double ms = medianMs ([&] {
            whyNot = {};
            if (const auto preset = PresetFiles::fromText (text, whyNot))
                whyNot = processor->loadPreset (*preset);
        });
        report (input.name, input.block.getSize() - 9, ms, whyNot);
    }
    reportListing (report);
    std::printf ("\nworst: %.2f ms (%s), limit %.0f ms: %s\n", worst, worstName.toRawUTF8(), limitMs, worst <= limitMs ? "within" : "OVER");
    return worst <= limitMs ? 0 : 1;
}
