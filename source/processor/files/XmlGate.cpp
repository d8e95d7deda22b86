/*
 * Checks XML text for form and size before juce::XmlDocument builds a tree from it. A Scanner
 * walks the bytes once without recursion: run() hands each '<' to markup() and everything else to
 * characterData(), and both move the shared position `at` forward. Start tags push their name on a
 * fixed stack and end tags must match its top. The first problem found stops the walk and becomes
 * the answer, while an empty string means the text passed. parse() calls the parser only after
 * that.
 */
#include "XmlGate.h"

#include <array>
#include <cctype>
#include <cstring>

namespace XmlGate
{
namespace
{
constexpr int deepestStack = 64;  // the most `maxDepth` may ask for

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Every byte from 0x80 up counts as a name character, so names in UTF-8 pass without being
// decoded. The parameter is unsigned because std::isalpha is undefined for negative values.
bool isNameStart (unsigned char c) noexcept { return std::isalpha (c) || c == '_' || c == ':' || c >= 0x80; }
bool isNameChar (unsigned char c) noexcept { return isNameStart (c) || std::isdigit (c) || c == '-' || c == '.'; }

// One pass over the text, with the open elements' names on a fixed stack.
class Scanner
{
public:
    // The text ends at its first zero byte, whatever length was given. The depth is clamped to 1
    // to 64 because `open` has 64 places and startTag() checks only against `maxDepth` before it
    // writes there.
    Scanner (const char* t, size_t n, Limits l) : text (t), length (n), limits (l)
    {
        if (const void* zero = std::memchr (t, 0, n))
            length = (size_t) (static_cast<const char*> (zero) - t);
        limits.maxDepth = juce::jlimit (1, deepestStack, limits.maxDepth);
    }

    juce::String run()
    {
        skipByteOrderMark();
        // The byte after "<?xml" decides: "<?xml-stylesheet" is no declaration and is left to
        // markup(), which refuses it. A declaration after leading spaces is refused there too, as
        // this test looks only at the start.
        if (startsWith ("<?xml") && (at + 5 >= length || isSpace (text[at + 5]) || text[at + 5] == '?'))
            if (! skipPast ("?>"))
                return "its XML declaration is not closed";

        while (at < length && problem.isEmpty())
        {
            if (text[at] == '<')
                markup();
            else
                characterData();
        }
        if (problem.isEmpty() && ! sawRoot)
            problem = "it holds no element";
        // Reached with elements still open, so the innermost one is named: "<a><b>" ends inside
        // <b>.
        if (problem.isEmpty() && depth > 0)
            problem = "it ends inside <" + openName (depth - 1) + ">";
        return problem;
    }

private:
    bool startsWith (const char* literal) const noexcept
    {
        const size_t n = std::strlen (literal);
        return at + n <= length && std::memcmp (text + at, literal, n) == 0;
    }

    // Moves just past the literal, or leaves the position alone when it is not found. Comparing i
    // + n with the length avoids an unsigned subtraction that would wrap on text shorter than the
    // literal.
    bool skipPast (const char* literal) noexcept
    {
        const size_t n = std::strlen (literal);
        for (size_t i = at; i + n <= length; ++i)
            if (std::memcmp (text + i, literal, n) == 0)
            {
                at = i + n;
                return true;
            }
        return false;
    }

    void skipByteOrderMark() noexcept
    {
        if (startsWith ("\xef\xbb\xbf"))
            at += 3;
    }

    void skipSpace() noexcept
    {
        while (at < length && isSpace (text[at]))
            ++at;
    }

    // A name's length at the current position (0 when none starts there); the position moves past it.
    size_t name() noexcept
    {
        const size_t start = at;
        if (at < length && isNameStart ((unsigned char) text[at]))
            while (at < length && isNameChar ((unsigned char) text[at]))
                ++at;
        return at - start;
    }

    // Names are kept as offset and size into the text, and a message shows at most 40 bytes of
    // one.
    juce::String openName (int level) const
    {
        const auto& [start, size] = open[(size_t) level];
        return juce::String::fromUTF8 (text + start, (int) juce::jmin<size_t> (size, 40));
    }

    // "&amp;" and the other four, "&#65;", "&#x41;".
    bool reference() noexcept
    {
        ++at;  // the '&'
        if (at < length && text[at] == '#')
        {
            ++at;
            const bool hex = at < length && text[at] == 'x';
            if (hex)
                ++at;
            const size_t digitsFrom = at;
            // At most 8 digits are taken, so a ninth stands where the ';' must be and the
            // reference is refused.
            while (at < length && (hex ? std::isxdigit ((unsigned char) text[at]) : std::isdigit ((unsigned char) text[at])) && at - digitsFrom < 8)
                ++at;
            if (at == digitsFrom)
                return false;
        }
        else
        {
            const size_t start = at;
            const size_t n = name();
            const auto is = [&] (const char* known) { return n == std::strlen (known) && std::memcmp (text + start, known, n) == 0; };
            if (! (is ("amp") || is ("lt") || is ("gt") || is ("quot") || is ("apos")))
                return false;
        }
        if (at >= length || text[at] != ';')
            return false;
        ++at;
        return true;
    }

    // Counts a run's references against the document's budget; false once it is spent.
    bool chargeReferences (size_t runStart, int references)
    {
        // The cost is references times the bytes of their run, so it grows with both: "&amp;&amp;"
        // is 2 x 10 = 20. The sum carries over the whole document, so many small runs use up the
        // budget as one long run does.
        referenceCost += (juce::int64) references * (juce::int64) (at - runStart);
        if (referenceCost <= limits.maxReferenceCost)
            return true;
        problem = "it has too many character references in long text";
        return false;
    }

    void characterData()
    {
        const size_t runStart = at;
        int references = 0;
        while (at < length && text[at] != '<')
        {
            // Outside the root only white space may stand, so a reference there is refused before
            // it is looked at.
            if (depth == 0 && ! isSpace (text[at]))
            {
                problem = "it has text outside its root element";
                return;
            }
            if (text[at] == '&')
            {
                if (! reference())
                {
                    problem = "it has a broken character reference";
                    return;
                }
                ++references;
                continue;
            }
            ++at;
        }
        chargeReferences (runStart, references);
    }

    void markup()
    {
        // Comments and CDATA have to be tested before the plain "<!", which would match them as
        // well and refuse them as a document type.
        if (startsWith ("<!--"))
        {
            // Stepping over the opening first keeps its dashes from serving as the end: "<!-->" is
            // still an open comment.
            at += 4;
            if (! skipPast ("-->"))
                problem = "a comment is not closed";
        }
        else if (startsWith ("<![CDATA["))
        {
            at += 9;
            if (depth == 0)
                problem = "it has character data outside its root element";
            else if (! skipPast ("]]>"))
                problem = "a CDATA section is not closed";
        }
        else if (startsWith ("<!"))
            problem = "it has a document type declaration";
        else if (startsWith ("<?"))
            problem = "it has a processing instruction inside";
        else if (startsWith ("</"))
            endTag();
        else
            startTag();
    }

    void endTag()
    {
        at += 2;
        const size_t start = at;
        const size_t n = name();
        skipSpace();
        if (n == 0 || at >= length || text[at] != '>')
        {
            problem = "an end tag is damaged";
            return;
        }
        ++at;
        // The depth is tested first, since the top of the stack exists only when something is
        // open. Names match byte for byte, case included.
        if (depth == 0 || open[(size_t) depth - 1].second != n || std::memcmp (text + open[(size_t) depth - 1].first, text + start, n) != 0)
        {
            problem = "an end tag does not match its element";
            return;
        }
        --depth;
    }

    void startTag()
    {
        ++at;
        const size_t start = at;
        const size_t n = name();
        if (n == 0)
        {
            problem = "a '<' starts no element";
            return;
        }
        // `sawRoot` with nothing open means the root has already ended. Comments and white space
        // may still follow it, but no element.
        if (sawRoot && depth == 0)
        {
            problem = "it has more than one root element";
            return;
        }
        if (++elements > limits.maxElements)
        {
            problem = "it has more than " + juce::String (limits.maxElements) + " elements";
            return;
        }
        if (! attributes())
            return;

        sawRoot = true;
        // attributes() stopped at '>' or "/>", so this byte exists. An empty element is never
        // pushed and does not count as a level: with `maxDepth` 1, "<a><b/></a>" passes and
        // "<a><b></b></a>" does not.
        if (text[at] == '/')
        {
            at += 2;  // "/>", checked by attributes()
            return;
        }
        ++at;
        if (depth >= limits.maxDepth)
        {
            problem = "its elements nest deeper than " + juce::String (limits.maxDepth) + " levels";
            return;
        }
        open[(size_t) depth++] = { start, n };
    }

    // Up to the tag's closing "/>" or ">", which is left for the caller.
    bool attributes()
    {
        // `count` is the number of attributes already read, so both limits are tested after the
        // one that exceeds them. Exactly `maxAttributes` is allowed.
        for (int count = 0;; ++count)
        {
            if (count > limits.maxAttributes)
            {
                problem = "an element has more than " + juce::String (limits.maxAttributes) + " attributes";
                return false;
            }
            if (count > 0 && ++attributesInAll > limits.maxAttributesInAll)
            {
                problem = "it has more than " + juce::String (limits.maxAttributesInAll) + " attributes";
                return false;
            }
            const size_t before = at;
            skipSpace();
            if (at >= length)
                break;
            if (text[at] == '>' || (text[at] == '/' && at + 1 < length && text[at + 1] == '>'))
                return true;
            // An unmoved position means no space came before the name, so a="1"b="2" is refused as
            // damaged.
            if (at == before || name() == 0)
                break;
            skipSpace();
            if (at >= length || text[at] != '=')
                break;
            ++at;
            skipSpace();
            if (! attributeValue())
                return false;
        }
        if (problem.isEmpty())
            problem = "a tag is damaged";
        return false;
    }

    bool attributeValue()
    {
        if (at >= length || (text[at] != '"' && text[at] != '\''))
        {
            problem = "an attribute's value is not quoted";
            return false;
        }
        const char quote = text[at++];
        const size_t runStart = at;
        int references = 0;
        while (at < length && text[at] != quote)
        {
            if (text[at] == '<')
            {
                problem = "an attribute's value holds a '<'";
                return false;
            }
            if (text[at] == '&')
            {
                if (! reference())
                {
                    problem = "it has a broken character reference";
                    return false;
                }
                ++references;
                continue;
            }
            ++at;
        }
        if (at >= length)
        {
            problem = "an attribute's value is not closed";
            return false;
        }
        // Charged before the closing quote is stepped over, so the run holds the value's bytes
        // alone.
        if (! chargeReferences (runStart, references))
            return false;
        ++at;
        return true;
    }

    const char* text;
    size_t length;
    Limits limits;
    // Index of the next unread byte.
    size_t at = 0;
    int depth = 0;
    int elements = 0;
    int attributesInAll = 0;
    juce::int64 referenceCost = 0;
    bool sawRoot = false;
    std::array<std::pair<size_t, size_t>, deepestStack> open {};  // each open element's name
    juce::String problem;
};
} // namespace

juce::String check (const char* text, size_t length, Limits limits)
{
    // Null is answered here because Scanner searches the text as soon as it is built. Text of
    // length 0 goes on and is refused for holding no element.
    if (text == nullptr)
        return "it is empty";
    return Scanner (text, length, limits).run();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& whyNot, Limits limits)
{
    whyNot = check (text, limits);
    if (whyNot.isNotEmpty())
        return {};
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    // A root alone is not enough: a parser that reports an error has its tree dropped too. On
    // success `whyNot` is still empty from the check.
    if (root == nullptr || document.getLastParseError().isNotEmpty())
    {
        whyNot = "it is not an XML document" + (document.getLastParseError().isEmpty() ? juce::String() : " (" + document.getLastParseError() + ")");
        return {};
    }
    return root;
}
} // namespace XmlGate
