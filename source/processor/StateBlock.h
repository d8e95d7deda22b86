#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A saved state is some 20 KB; anything past this is no state of ours.
inline constexpr int largestStateBytes = 4 * 1024 * 1024;

// Reads the XML document from a state block (magic, little-endian length, UTF-8 text).
// Returns null for anything unusable, and says why in `whyNot` when it is given. Unlike a
// plain parse, text that is not well-formed UTF-8 is refused before it reaches the XML parser,
// which can read past the end of a truncated multi-byte sequence, and the text must pass the
// bounded well-formedness check before the parser sees it.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes, juce::String* whyNot = nullptr);

// True when the bytes up to `length` (or an earlier zero byte) are well-formed UTF-8.
bool isWellFormedUtf8 (const char* text, int length) noexcept;
