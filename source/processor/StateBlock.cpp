/*
 * Turns a saved state block into an XML document, refusing unusable input in steps: size, header,
 * UTF-8, then XML. The order matters, since the header is read only once its eight bytes are known
 * to be there, and the text is decoded only after its bytes are checked. The first failure ends
 * the reading with null and a reason.
 */
#include "StateBlock.h"

#include "files/BoundedRead.h"
#include "files/XmlGate.h"

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;
constexpr int headerBytes = 8;

// Number of continuation bytes a lead byte announces, or -1 for a byte that cannot lead.
int continuationCount (unsigned char lead) noexcept
{
    if (lead < 0x80) return 0;
    // 0xc0 and 0xc1 could only begin overlong forms, so they fall through to -1; the overlong test
    // further down therefore needs no two-byte case.
    if (lead >= 0xc2 && lead <= 0xdf) return 1;
    if (lead >= 0xe0 && lead <= 0xef) return 2;
    if (lead >= 0xf0 && lead <= 0xf4) return 3;
    return -1;
}
} // namespace

bool isWellFormedUtf8 (const char* text, int length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    for (int i = 0; i < length && bytes[i] != 0;)
    {
        const unsigned char lead = bytes[i];
        const int extra = continuationCount (lead);
        // Refuses a cut-off character before its missing bytes are read: a lead at 1 with two to
        // follow needs index 3, outside a length of 3.
        if (extra < 0 || i + extra >= length)
            return false;

        // The shifted mask keeps the lead's payload bits. For e2 82 ac it is 0x0f, giving 0x2,
        // then 0x82, then 0x20ac.
        juce::uint32 codePoint = extra == 0 ? lead : (juce::uint32) (lead & (0x3f >> extra));
        for (int k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3f);
        }

        const bool overlong = (extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000);
        const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
        if (overlong || surrogate || codePoint > 0x10ffff)
            return false;

        i += extra + 1;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, juce::String* whyNot)
{
    auto refuse = [whyNot] (const juce::String& reason) -> std::unique_ptr<juce::XmlElement>
    {
        if (whyNot != nullptr)
            *whyNot = reason;
        return {};
    };

    if (data == nullptr || sizeInBytes <= headerBytes)
        return refuse ("too short (" + juce::String (juce::jmax (0, sizeInBytes)) + " bytes)");
    if (sizeInBytes > largestStateBytes)
        return refuse ("larger than " + describeBytes (largestStateBytes) + " (" + describeBytes (sizeInBytes) + ")");
    if (juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return refuse ("it does not start with a state header");

    // A length too large for an int turns negative here and is refused along with zero.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return refuse ("its header gives no usable length");

    const auto* text = static_cast<const char*> (data) + headerBytes;
    // A length beyond the block is cut to the bytes present; a shorter one leaves the rest unread.
    const int length = juce::jmin (sizeInBytes - headerBytes, declaredLength);
    if (! isWellFormedUtf8 (text, length))
        return refuse ("its text is not valid UTF-8");

    juce::String whyNotXml;
    auto xml = XmlGate::parse (juce::String::fromUTF8 (text, length), whyNotXml);
    if (xml == nullptr)
        return refuse ("its text is not XML (" + whyNotXml + ")");
    return xml;
}
