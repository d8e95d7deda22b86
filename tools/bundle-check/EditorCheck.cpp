// Opens the bundle's editor the way a DAW does: JUCE's VST3 hosting asks the plug-in for its
// view and places it in a window on the desktop. The clicks go through the X server (XTest),
// so they reach the plug-in's own window exactly as a user's would.
#include "HostWindow.h"
#include "HostedBundle.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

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
        clickAt (window, { 320, 312 });
        EXPECT_EQ (valueOf (*instance, "Pre EQ"), preOnBefore) << "LEVEL page: a preset, no switch";
        clickAt (window, { 52, 312 });
        clickAt (window, { 320, 312 });
        EXPECT_NE (valueOf (*instance, "Pre EQ"), preOnBefore);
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
