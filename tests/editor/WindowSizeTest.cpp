#include "HostWindow.h"
#include "OnScreen.h"
#include "Pictures.h"
#include "ProcessorHarness.h"
#include "editor/MirvaneEditor.h"
#include "editor/UserSettings.h"
#include "editor/WindowScale.h"
#include "views/EqGeometry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::Rectangle<int> largeScreen { 0, 0, 3840, 2160 };

juce::MemoryBlock stateOf (MirvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void settle (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Settings in a folder of the test's own.
class WindowSizeTest : public ::testing::Test
{
protected:
    WindowSizeTest()
    {
        previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        setenv ("XDG_CONFIG_HOME", configHome.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~WindowSizeTest() override { setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1); }

    juce::File settingsFile() const { return configHome.getFile().getChildFile ("Mirvane/Mirvane.settings"); }

    juce::TemporaryFile configHome;
    juce::String previous;
};
} // namespace

// The same stroke on LEVEL, the same EQ drag and the same MOD DEPTH drag, made through the
// display at every size, leave the same state block: gestures are read in layout units.
TEST_F (WindowSizeTest, GesturesMeanTheSameAtEverySize)
{
    std::vector<juce::MemoryBlock> states;
    for (float size : { 0.75f, 1.0f, 1.5f, 2.0f })
    {
        ProcessorHarness h (48000.0, 512, 2, false);
        MirvaneEditor editor (*h.processor);
        editor.screen = [] { return largeScreen; };
        ASSERT_TRUE (editor.pickWindowSize (size));
        HostWindow window (editor);
        EXPECT_EQ (window.getWidth(), juce::roundToInt (920 * size));
        showOnScreen (window);
        settle();

        const auto view = editor.repeatView.getBounds().toFloat();
        window.drag (view.getRelativePoint (0.2f, 0.3f), view.getRelativePoint (0.7f, 0.8f), 12);

        editor.setPage (2);
        h.set ("pre1On", 1.0f);
        editor.tick();  // the view takes the band in, as the next tick would
        const auto eq = editor.eqView.getBounds().toFloat();
        const auto handle = eq.getPosition()
                            + EqGeometry (eq.getWidth(), eq.getHeight()).bandHandle (h.processor->getEqBands (0)[0]);
        window.drag (handle, handle + juce::Point<float> (48.0f, -36.0f), 6);
        // The MOD section's DEPTH, dragged up.
        const auto depth = editor.getLocalArea (&editor.knobs, editor.knobs.modDepthKnob.getBounds()).toFloat().getCentre();
        window.drag (depth, depth + juce::Point<float> (0.0f, -40.0f), 8);
        EXPECT_GT (h.processor->apvts.getRawParameterValue ("modDepth")->load(), 0.0f);
        states.push_back (stateOf (*h.processor));
        window.removeFromDesktop();
    }
    for (size_t i = 1; i < states.size(); ++i)
        EXPECT_EQ (states[i], states[0]) << "size " << i;
}

// The size is kept for this user, read when a window opens; a bad file or value opens at 100 %,
// says why in the menu, and is left as it is until the user picks a size.
TEST_F (WindowSizeTest, KeptPerUserAndABadFileFallsBack)
{
    {
        ProcessorHarness h (48000.0, 512, 2, false);
        MirvaneEditor editor (*h.processor);
        EXPECT_EQ (editor.windowSize(), 1.0f);
        EXPECT_FALSE (settingsFile().exists()) << "nothing written before a pick";
        ASSERT_TRUE (editor.pickWindowSize (1.25f));
        EXPECT_FALSE (editor.pickWindowSize (1.1f));
    }
    EXPECT_EQ (UserSettings::readWindowSize().step, 1.25f);
    {
        ProcessorHarness h (48000.0, 512, 2, false);
        MirvaneEditor editor (*h.processor);
        EXPECT_EQ (editor.windowSize(), 1.25f) << "a new window opens at the user's size";
        EXPECT_FLOAT_EQ (editor.getTransform().getScaleFactor(), 1.25f);
    }

    const struct
    {
        const char* text;
        bool saysWhy;
    } files[] = {
        { "<PROPERTIES><VALUE name=\"uiScale\" val=\"1.5\"/>", true },
        { "not xml at all", true },
        { "<PROPERTIES><VALUE name=\"uiScale\" val=\"3\"/></PROPERTIES>", true },
        { "<PROPERTIES><VALUE name=\"uiScale\" val=\"-1\"/></PROPERTIES>", true },
        { "<PROPERTIES><VALUE name=\"uiScale\" val=\"large\"/></PROPERTIES>", true },
        { "<PROPERTIES><VALUE name=\"other\" val=\"1\"/></PROPERTIES>", false },
    };
    for (const auto& f : files)
    {
        settingsFile().replaceWithText (f.text);
        ProcessorHarness h (48000.0, 512, 2, false);
        MirvaneEditor editor (*h.processor);
        EXPECT_EQ (editor.windowSize(), 1.0f) << f.text;
        bool said = false;
        const auto menu = editor.sizeMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            said = said || it.getItem().text.startsWith ("Settings: ");
        EXPECT_EQ (said, f.saysWhy) << f.text;
        EXPECT_EQ (settingsFile().loadFileAsString(), f.text) << "left alone";
    }

    // What is no small regular file is never read: a device, a FIFO (which would block the
    // window for good), a valid file past 64 KB.
    const auto valid = juce::String ("<PROPERTIES><VALUE name=\"uiScale\" val=\"1.5\"/></PROPERTIES>");
    const struct
    {
        const char* name;
        std::function<void()> make;
    } hostile[] = {
        { "a link to /dev/zero", [&] { settingsFile().deleteFile(); ASSERT_EQ (::symlink ("/dev/zero", settingsFile().getFullPathName().toRawUTF8()), 0); } },
        { "a FIFO", [&] { settingsFile().deleteFile(); ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a valid file of 200 KB", [&] { settingsFile().deleteFile(); settingsFile().replaceWithText (valid + juce::String::repeatedString (" ", 200 * 1024)); } },
    };
    for (const auto& f : hostile)
    {
        SCOPED_TRACE (f.name);
        f.make();
        const auto read = UserSettings::readWindowSize();
        EXPECT_EQ (read.step, 1.0f);
        EXPECT_TRUE (read.problem.contains ("cannot be read")) << read.problem;
    }
    settingsFile().deleteFile();
}

// The window never opens larger than its screen: the largest size that fits is used, the menu
// shows the others as too large, and the host's own scale multiplies the user's.
TEST_F (WindowSizeTest, FitsTheScreenAndFollowsTheHostScale)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    MirvaneEditor editor (*h.processor);
    editor.screen = [] { return juce::Rectangle<int> (0, 0, 1366, 768 - 32); };
    ASSERT_TRUE (editor.pickWindowSize (2.0f));
    EXPECT_EQ (editor.windowSize(), 0.75f) << "750 high needs more than 736";
    editor.screen = [] { return juce::Rectangle<int> (0, 0, 2560, 1440); };
    editor.pickWindowSize (2.0f);
    EXPECT_EQ (editor.windowSize(), 1.75f);
    int tooLarge = 0;
    const auto menu = editor.sizeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text.endsWith ("(larger than this screen)"))
        {
            EXPECT_FALSE (it.getItem().isEnabled);
            ++tooLarge;
        }
    EXPECT_EQ (tooLarge, 1);

    editor.setScaleFactor (1.5f);
    EXPECT_EQ (editor.windowSize(), 1.25f) << "1.5 x 1.25 x 750 fits 1440, 1.5 x 1.5 x 750 does not";
    EXPECT_FLOAT_EQ (editor.getTransform().getScaleFactor(), 1.5f * 1.25f);
    EXPECT_EQ (editor.getWidth(), 920) << "the layout stays one set of numbers";

    // The title says it can be clicked: an outline while the mouse is over it.
    editor.titleButton.setState (juce::Button::buttonOver);
    savePicture (renderComponent (editor).getClippedImage ({ 0, 0, 920, 52 }), "editor-title-hover");
}

namespace
{
// Pixels of a text's edges: neither the background nor the ink, along the rows of `area`.
int edgePixels (const juce::Image& picture, juce::Rectangle<int> area)
{
    int partial = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const int d = colourDistance (picture.getPixelAt (x, y), Palette::background);
            partial += d > 40 && colourDistance (picture.getPixelAt (x, y), Palette::text) > 40 && d < 150 ? 1 : 0;
        }
    return partial;
}
} // namespace

// At 200 % everything is where the layout says, at twice its coordinates, and drawn at the
// screen's resolution: a text's edges are as thin as at 100 %, not a picture made twice as big.
TEST_F (WindowSizeTest, DrawnCrispAtTwiceTheSize)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    MirvaneEditor editor (*h.processor);
    editor.screen = [] { return largeScreen; };
    const auto drawn = [&editor] (float size) {
        editor.pickWindowSize (size);
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, editor.getTransform().getScaleFactor());
    };
    const auto normal = drawn (1.0f);
    const auto small = drawn (0.75f);
    const auto large = drawn (2.0f);
    savePicture (small, "editor-size-75");
    savePicture (large, "editor-size-200");
    ASSERT_EQ (large.getWidth(), 1840);
    ASSERT_EQ (large.getHeight(), 1500);
    ASSERT_EQ (small.getWidth(), 690);

    for (int x : { 400, 768, 544 })
        for (int dx : { 0, 1 })
            EXPECT_LE (colourDistance (large.getPixelAt (2 * x + dx, 1200), Palette::outline), 2) << "divider at " << x;
    EXPECT_GT (colourDistance (large.getPixelAt (40, 1200), Palette::background), 4) << "panel body";
    EXPECT_LE (colourDistance (large.getPixelAt (16, 1200), Palette::background), 1) << "margin";
    const auto tape = editor.modeButtons.getBounds().getCentre();
    EXPECT_EQ (large.getPixelAt (2 * tape.x - 200, 2 * tape.y), normal.getPixelAt (tape.x - 100, tape.y)) << "the selected mode's fill";

    // The EQ's response, flat at 0 dB with no band on, drawn at twice its place; the grid the
    // view keeps as a picture is made at this size too, so its lines stay one pixel apart.
    editor.setPage (2);
    const auto eqPicture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f);
    savePicture (eqPicture, "editor-size-200-pre-eq");
    const auto eq = editor.eqView.getBounds();
    const EqGeometry geo ((float) eq.getWidth(), (float) eq.getHeight());
    const int lineY = 2 * eq.getY() + juce::roundToInt (2.0f * geo.gainToY (0.0));
    const int lineX = 2 * (eq.getX() + (int) EqGeometry::plotLeft + 200);
    int nearest = 255;
    for (int dy = -2; dy <= 2; ++dy)
        nearest = std::min (nearest, colourDistance (eqPicture.getPixelAt (lineX, lineY + dy), editor.look.accent.brighter (0.3f)));
    EXPECT_LT (nearest, 40) << "the response line";

    // The byline, "by Ostrale X Harrow Kit Works": its edges at 200 % number about as many
    // pixels per row as at 100 % over twice the rows, where a stretched picture doubles them.
    const juce::Rectangle<int> byline (140, 18, 250, 20);
    const double perRowNormal = edgePixels (normal, byline) / (double) byline.getHeight();
    const double perRowLarge = edgePixels (large, byline * 2) / (2.0 * byline.getHeight());
    EXPECT_GT (perRowNormal, 5.0);
    EXPECT_LT (perRowLarge, 1.4 * perRowNormal);
}

// In a window of its own (the Standalone's, with a title bar), the whole window must fit: the
// size allows for the title bar, and a window placed above the screen's top comes back inside.
TEST_F (WindowSizeTest, AStandaloneWindowStaysOnItsScreen)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    MirvaneEditor editor (*h.processor);
    editor.screen = [] { return juce::Rectangle<int> (0, 0, 1366, 768); };
    // As the Standalone does: the editor inside a holder the window's size follows.
    juce::Component holder;
    holder.addAndMakeVisible (editor);
    const auto follow = [&] {
        const auto drawn = editor.getLocalBounds().transformedBy (editor.getTransform());
        holder.setSize (drawn.getWidth(), drawn.getHeight());
    };
    follow();
    juce::DocumentWindow window ("Mirvane", Palette::background, 0, false);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (30);
    window.setContentNonOwned (&holder, true);
    window.setTopLeftPosition (0, -20);
    allowWindowsOnTheVirtualDisplay();
    window.addToDesktop();
    window.setVisible (true);
    editor.tick();
    EXPECT_EQ (editor.windowSize(), 0.75f) << "750 and a 30-pixel title bar need more than 768";
    follow();
    editor.tick();
    const auto inWindow = window.getScreenBounds();
    EXPECT_GE (inWindow.getY(), 0) << "the title bar on the screen";
    EXPECT_LE (inWindow.getBottom(), 768);
    window.clearContentComponent();
    holder.removeChildComponent (&editor);
}

// The resize corner, dragged as a mouse does (in the window's pixels, while the window grows
// under it), walks the same steps as the menu and keeps the window's shape; only the left
// button drags it.
TEST_F (WindowSizeTest, TheResizeCornerDragsThroughTheSteps)
{
    ProcessorHarness h (48000.0, 512, 2, false);
    MirvaneEditor editor (*h.processor);
    editor.screen = [] { return largeScreen; };
    ASSERT_TRUE (editor.pickWindowSize (1.0f));
    HostWindow window (editor);
    showOnScreen (window);
    settle();

    const auto corner = window.getLocalPoint (&editor, editor.resizeCorner.getBounds().toFloat().getCentre());
    const auto atPixel = [&] (juce::Point<float> pixel, juce::ModifierKeys buttons) {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pixel, buttons,
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
        settle (5);
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    atPixel (corner, {});
    atPixel (corner, left);
    struct Move
    {
        juce::Point<float> by;
        float size;
    };
    for (const auto& [by, size] : { Move { { 460.0f, 0.0f }, 1.5f }, Move { { 470.0f, 380.0f }, 1.5f }, Move { { 900.0f, 100.0f }, 2.0f },
                                    Move { { -120.0f, -200.0f }, 0.75f }, Move { { 20.0f, 10.0f }, 1.0f } })
    {
        atPixel (corner + by, left);
        EXPECT_FLOAT_EQ (editor.windowSize(), size) << by.toString();
        EXPECT_NEAR (window.getWidth(), 920 * size, 1.0);
        EXPECT_NEAR (window.getHeight(), 750 * size, 1.0);
    }
    atPixel (corner, {});

    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const auto nowCorner = window.getLocalPoint (&editor, editor.resizeCorner.getBounds().toFloat().getCentre());
    atPixel (nowCorner, right);
    atPixel (nowCorner + juce::Point<float> (400.0f, 400.0f), right);
    atPixel (nowCorner + juce::Point<float> (400.0f, 400.0f), {});
    EXPECT_FLOAT_EQ (editor.windowSize(), 1.0f) << "a right-button drag leaves the size";
    savePicture (renderComponent (editor).getClippedImage ({ 860, 690, 60, 60 }), "resize-corner");
    window.removeFromDesktop();
}
