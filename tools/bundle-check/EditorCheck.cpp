// Opens the bundle's editor the way a DAW does: JUCE's VST3 hosting asks the plug-in for its
// view and places it in a window on the desktop. The clicks go through the X server (XTest),
// so they reach the plug-in's own window exactly as a user's would.
#include "HostWindow.h"
#include "HostedBundle.h"
#include "processor/StateBlock.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// A press and release at a point of the host window through the X server, dragging up by
// `dragUpBy` pixels in between.
void clickAt (HostWindow& window, juce::Point<int> local, int dragUpBy = 0)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto onScreen = window.localPointToGlobal (local);
    XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);
    pump (60);
    for (int step = 1; step <= dragUpBy; step += 4)
    {
        XTestFakeMotionEvent (display, -1, onScreen.x, onScreen.y - step, CurrentTime);
        XFlush (display);
        pump (10);
    }
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    pump (60);
    XCloseDisplay (display);
}

// Keys pressed and released through the X server, in order, with `held` (modifier keys) down
// around each.
void pressKeys (std::initializer_list<KeySym> keys, std::initializer_list<KeySym> held = {})
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    for (const KeySym key : keys)
    {
        for (const KeySym modifier : held)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, modifier), True, CurrentTime);
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), True, CurrentTime);
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), False, CurrentTime);
        for (const KeySym modifier : held)
            XTestFakeKeyEvent (display, XKeysymToKeycode (display, modifier), False, CurrentTime);
        XFlush (display);
        pump (60);
    }
    XCloseDisplay (display);
}

// A click with Alt held, as a user opens a knob's value field.
void altClickAt (HostWindow& window, juce::Point<int> local)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, XK_Alt_L), True, CurrentTime);
    XFlush (display);
    pump (30);
    clickAt (window, local);
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, XK_Alt_L), False, CurrentTime);
    XFlush (display);
    pump (60);
    XCloseDisplay (display);
}

float valueOf (juce::AudioPluginInstance& instance, const juce::String& name)
{
    const int index = parameterIndex (instance, name);
    return index >= 0 ? instance.getParameters()[index]->getValue() : -1.0f;
}
} // namespace

TEST (BundleEditor, OpensAtItsSizeAndAnswersTheMouse)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display: run under xvfb-run";
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 920);
    EXPECT_EQ (editor->getHeight(), 750);
    {
        HostWindow window (*editor);
        pump (300);
        EXPECT_TRUE (window.isOnDesktop());

        // Dragging the MIX knob up turns the mix up.
        const float mixBefore = valueOf (*instance, "Mix");
        clickAt (window, { 836, 663 }, 60);
        EXPECT_GT (valueOf (*instance, "Mix"), mixBefore);

        // The PING PONG lamp and the Digital mode button answer a click.
        const float pingPongBefore = valueOf (*instance, "Ping Pong");
        clickAt (window, { 478, 698 });
        EXPECT_NE (valueOf (*instance, "Ping Pong"), pingPongBefore);
        clickAt (window, { 863, 26 });
        EXPECT_EQ (valueOf (*instance, "Mode"), 1.0f) << "Digital, the last choice";

        // The PRE EQ tab brings its EQ ON switch where the Natural preset was.
        const float preOnBefore = valueOf (*instance, "Pre EQ");
        clickAt (window, { 410, 312 });
        EXPECT_EQ (valueOf (*instance, "Pre EQ"), preOnBefore) << "LEVEL page: a preset, no switch";
        clickAt (window, { 52, 312 });
        clickAt (window, { 410, 312 });
        EXPECT_NE (valueOf (*instance, "Pre EQ"), preOnBefore);

        // The MOD section's DEPTH turns with a drag up.
        EXPECT_EQ (valueOf (*instance, "Mod Depth"), 0.0f);
        clickAt (window, { 698, 388 }, 50);
        EXPECT_GT (valueOf (*instance, "Mod Depth"), 0.0f);

        // On the PAN page a drag up from the bottom moves the repeat under it toward the top (the
        // right): the state's pans are no longer all neutral.
        clickAt (window, { 217, 312 });
        clickAt (window, { 300, 270 }, 180);
        const auto state = componentState (*instance);
        const auto xml = readStateXml (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        const auto pans = juce::StringArray::fromTokens (xml->getStringAttribute ("pan"), ",", "");
        EXPECT_EQ (pans.size(), 64);
        EXPECT_TRUE (std::any_of (pans.begin(), pans.end(), [] (const juce::String& v) { return v.getFloatValue() > 0.05f; }));
    }
    editor.reset();
    pump (100);
}

// The keys go where the click went, through the X server as a user's do: a clicked knob steps
// with the arrows, Home and End; Alt+click opens its field, which stays open for typing; Tab
// and Shift+Tab walk the controls, from a click on the panel's body too; Space presses a switch.
TEST (BundleEditor, KeysGoWhereTheClickWent)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display: run under xvfb-run";
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        pump (300);
        // Where the controls stand in the window at 100 %.
        const juce::Point<int> repeatsL { 332, 533 }, mix { 836, 663 }, panelBody { 548, 600 };

        const float repeatsBefore = valueOf (*instance, "Repeats L");
        clickAt (window, repeatsL);
        pressKeys ({ XK_Up });
        EXPECT_GT (valueOf (*instance, "Repeats L"), repeatsBefore) << "Up after a click";
        pressKeys ({ XK_End });
        EXPECT_EQ (valueOf (*instance, "Repeats L"), 1.0f) << "End";
        pressKeys ({ XK_Home });
        EXPECT_EQ (valueOf (*instance, "Repeats L"), 0.0f) << "Home";

        altClickAt (window, mix);
        pressKeys ({ XK_BackSpace, XK_3, XK_0, XK_Return });
        EXPECT_NEAR (valueOf (*instance, "Mix"), 0.3f, 1.0e-4f) << "typed into the field Alt+click opened";

        // Shift+Tab from MIX reaches WIDTH, the control before it in reading order.
        const float widthBefore = valueOf (*instance, "Width");
        clickAt (window, mix);
        pressKeys ({ XK_Tab }, { XK_Shift_L });
        pressKeys ({ XK_Up });
        EXPECT_GT (valueOf (*instance, "Width"), widthBefore) << "Shift+Tab from MIX, then Up";

        // From the window itself, Shift+Tab reaches the last control, PING PONG; Space presses it.
        const float pingPongBefore = valueOf (*instance, "Ping Pong");
        clickAt (window, panelBody);
        pressKeys ({ XK_Tab }, { XK_Shift_L });
        pressKeys ({ XK_space });
        EXPECT_NE (valueOf (*instance, "Ping Pong"), pingPongBefore) << "Shift+Tab from the window, then Space";
    }
    editor.reset();
    pump (100);
}

// A host opening and closing the window again and again while the audio runs on its own thread.
TEST (BundleEditor, OpensAndClosesFiftyTimesWhileAudioRuns)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a display: run under xvfb-run";
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (5);
        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));
            instance->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int round = 0; round < 50; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        {
            HostWindow window (*editor);
            pump (20);
        }
        editor.reset();
        pump (5);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    instance->releaseResources();
}
