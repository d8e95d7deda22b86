// Reads the factory straight through the VST3 interfaces, without JUCE's hosting in between,
// because class IDs, SDK version and factory flags are what hosts key projects on.
#include "HostedBundle.h"
#include "RawModule.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <array>
#include <cstring>

namespace
{
using namespace Steinberg;

// Lays the four words end to end, so word w fills bytes 4w to 4w+3: 0xABCDEF01 as `a` gives AB CD
// EF 01 in bytes 0 to 3.
std::array<char8, 16> uid (uint32 a, uint32 b, uint32 c, uint32 d)
{
    // Big-endian words: the non-COM layout used on Linux.
    std::array<char8, 16> bytes {};
    const uint32 words[] = { a, b, c, d };
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (w * 4 + i)] = (char8) ((words[w] >> (24 - 8 * i)) & 0xff);
    return bytes;
}

// Packs the first character into the highest byte, so "Mrvn" becomes 0x4D72766E and `uid` writes
// the letters back in reading order. `code` needs at least four characters. The uint8 casts keep a
// negative char from spreading sign bits over the other bytes.
constexpr uint32 fourCC (const char* code)
{
    return ((uint32) (uint8) code[0] << 24) | ((uint32) (uint8) code[1] << 16) | ((uint32) (uint8) code[2] << 8) | (uint32) (uint8) code[3];
}

// A class ID is raw bytes that may include zeros, so all 16 are compared rather than a string up
// to its terminator.
bool sameId (const TUID cid, const std::array<char8, 16>& expected)
{
    return std::memcmp (cid, expected.data(), 16) == 0;
}
} // namespace

TEST (Factory, IdentityAndClassIds)
{
    RawModule module (bundlePath());
    ASSERT_NE (module.factory(), nullptr) << module.error();

    PFactoryInfo info {};
    ASSERT_EQ (module.factory()->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Ostrale");
    EXPECT_STREQ (info.url, "https://ostrale.audio");
    EXPECT_STREQ (info.email, "");
    // Equality, not a bit test: an extra flag fails as well as a missing one.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    ASSERT_EQ (module.factory()->countClasses(), 2);

    // A successful queryInterface hands over a reference, which the release at the end gives back.
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (module.factory()->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), kResultOk);

    struct Expected { const char* category; uint32 secondWord; };
    // In the factory's index order; the two IDs differ in their second word only.
    const Expected classes[] = { { kVstAudioEffectClass, 0x9182FAEB }, { kVstComponentControllerClass, 0x1234ABCD } };

    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        SCOPED_TRACE (info2.category);
        EXPECT_STREQ (info2.category, classes[i].category);
        EXPECT_STREQ (info2.name, "Mirvane");
        EXPECT_EQ (info2.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx|Delay");
        EXPECT_STREQ (info2.vendor, "Ostrale");
        EXPECT_STREQ (info2.version, "1.1.0");
        // The expected string comes from the SDK headers this check is compiled with.
        EXPECT_STREQ (info2.sdkVersion, kVstVersionString);
        EXPECT_TRUE (sameId (info2.cid, uid (0xABCDEF01, classes[i].secondWord, fourCC ("Ostl"), fourCC ("Mrvn"))));
    }

    factory2->release();
}
