#include "look/DescribedMenuItem.h"
#include "OnScreen.h"
#include "Pictures.h"
#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "editor/MirvaneEditor.h"
#include "processor/presets/FactoryBank.h"

#include "processor/presets/PresetFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// A highlighted factory item's description opens beside its menu, never over it: to the right,
// or to the left where the window has no room on the right or the menu a submenu came from
// stands there.
TEST (DescribedMenuItemTest, TheDescriptionOpensBesideTheMenu)
{
    for (const int menuX : { 100, 620, 300 })
    {
        SCOPED_TRACE (menuX);
        juce::Component window, menu ("menu"), parentMenu ("menu");
        window.setSize (920, 750);
        menu.setBounds (menuX, 60, 200, 300);
        window.addAndMakeVisible (menu);
        if (menuX == 300)
        {
            parentMenu.setBounds (510, 40, 220, 400);  // the submenu opened to the left of it
            window.addAndMakeVisible (parentMenu);
        }
        DescribedMenuItem item ("Semitone Stairs Down", "Every eighth a semitone lower than the last.");
        item.setBounds (0, 40, 200, 22);
        menu.addAndMakeVisible (item);
        item.showNote (true);
        const auto* note = item.note();
        ASSERT_NE (note, nullptr);
        EXPECT_EQ (note->getParentComponent(), &window);
        EXPECT_FALSE (note->getBounds().intersects (menu.getBounds()));
        EXPECT_FALSE (note->getBounds().intersects (parentMenu.getBounds()));
        EXPECT_TRUE (window.getLocalBounds().contains (note->getBounds()));
        EXPECT_EQ (note->getY(), 100) << "level with the item";
        EXPECT_EQ (note->getX() > menu.getX(), menuX == 100) << "right where there is room, else left";
        if (menuX == 100)
        {
            juce::Image picture (juce::Image::ARGB, 920, 750, true);
            juce::Graphics g (picture);
            window.paintEntireComponent (g, false);
            savePicture (picture.getClippedImage ({ 80, 40, 600, 360 }), "preset-menu-description-beside");
        }
        item.showNote (false);
        EXPECT_EQ (item.note(), nullptr);
        EXPECT_EQ (window.getNumChildComponents(), menuX == 300 ? 2 : 1);
    }
}

namespace
{
// The window over a user folder of its own (XDG_DATA_HOME points into a temporary folder).
class PresetBarTest : public ::testing::Test
{
protected:
    PresetBarTest() : h (48000.0, 512, 2, false)
    {
        previousDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        setenv ("XDG_DATA_HOME", dataHome.getFile().getFullPathName().toRawUTF8(), 1);
        editor = std::make_unique<MirvaneEditor> (*h.processor);
        bar().onProblem = [this] (const juce::String& problem) { problems.add (problem); };
    }

    ~PresetBarTest() override
    {
        editor.reset();
        if (previousDataHome.isEmpty())
            unsetenv ("XDG_DATA_HOME");
        else
            setenv ("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
    }

    PresetBar& bar() { return editor->presetBar; }
    juce::File presetFolder() const { return dataHome.getFile().getChildFile ("Mirvane/Presets"); }

    // The window with the menu open under the bar, as drawn.
    juce::Image renderMenu (juce::PopupMenu menu)
    {
        auto image = renderWithMenuOpen (*editor, bar().nameButton, std::move (menu));
        EXPECT_TRUE (image.isValid()) << "the menu opened";
        return image.isValid() ? image : renderComponent (*editor);
    }

    const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    juce::TemporaryFile dataHome;
    juce::String previousDataHome;
    ProcessorHarness h;
    std::unique_ptr<MirvaneEditor> editor;
    juce::StringArray problems;
};
} // namespace

// The arrows walk the factory bank and then the user's presets, wrapping at both ends; the
// name gets a "*" once the sound moves from the preset, and loses it when an undo brings it back.
TEST_F (PresetBarTest, ArrowsWrapAndTheMarkFollowsTheSound)
{
    const auto& bank = factoryPresets();
    EXPECT_EQ (bar().shownName(), bank.front().name) << "a new instance plays Init";
    bar().next.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (bar().shownName(), bank[1].name);
    bar().previous.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (bar().shownName(), bank.front().name);
    bar().previous.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (bar().shownName(), bank.back().name) << "wraps to the end";

    ASSERT_EQ (bar().saveAs ("Mine", "Tests", false), "");
    bar().step (1);
    EXPECT_EQ (bar().shownName(), bank.front().name) << "past the user's last preset to the first";
    bar().step (-1);
    EXPECT_EQ (bar().shownName(), "Mine");

    h.processor->apvts.getParameter ("drive")->beginChangeGesture();
    h.processor->apvts.getParameter ("drive")->setValueNotifyingHost (0.6f);
    h.processor->apvts.getParameter ("drive")->endChangeGesture();
    editor->tick();
    EXPECT_EQ (bar().shownName(), "Mine *");
    editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    editor->tick();
    EXPECT_EQ (bar().shownName(), "Mine");

    // The arrows keep the folder's listing until the folder changes: a file added by hand is
    // the next one along.
    juce::Thread::sleep (30);  // past the file system's clock tick, as a user's hand would be
    const auto mine = presetFolder().getChildFile ("Tests/Mine.mirvanepreset");
    mine.getSiblingFile ("Zed.mirvanepreset").replaceWithText (mine.loadFileAsString().replace ("name=\"Mine\"", "name=\"Zed\""));
    bar().step (1);
    EXPECT_EQ (bar().shownName(), "Zed");
}

// Save As, Save, Rename and Delete on the user's presets; factory ones refuse all but Save As;
// "Keep mix when loading" leaves MIX as it is.
TEST_F (PresetBarTest, TheMenuSavesRenamesDeletesAndKeepsMix)
{
    bar().step (1);
    auto menu = bar().menu();
    EXPECT_FALSE (find (menu, "Save")->isEnabled) << "a factory preset cannot be overwritten";
    EXPECT_FALSE (find (menu, "Rename...")->isEnabled);
    EXPECT_FALSE (find (menu, "Delete...")->isEnabled);
    EXPECT_NE (bar().save(), "");
    EXPECT_NE (bar().remove(), "");

    h.set ("mix", 77.0f);
    ASSERT_EQ (bar().saveAs ("Wet One", "Tests", false), "");
    EXPECT_TRUE (presetFolder().getChildFile ("Tests/Wet One.mirvanepreset").existsAsFile());
    EXPECT_NE (bar().saveAs ("Wet One", "Tests", false), "") << "asks before replacing";
    menu = bar().menu();
    EXPECT_TRUE (find (menu, "Save")->isEnabled);
    ASSERT_NE (find (menu, "Wet One"), nullptr) << "the user's category is in the menu";

    ASSERT_EQ (bar().rename ("Wetter"), "");
    EXPECT_FALSE (presetFolder().getChildFile ("Tests/Wet One.mirvanepreset").exists());
    EXPECT_TRUE (presetFolder().getChildFile ("Tests/Wetter.mirvanepreset").existsAsFile());
    EXPECT_EQ (bar().shownName(), "Wetter");

    find (bar().menu(), "Keep mix when loading")->action();
    h.set ("mix", 10.0f);
    find (bar().menu(), "Wetter")->action();
    EXPECT_EQ (h.processor->apvts.getRawParameterValue ("mix")->load(), 10.0f);
    find (bar().menu(), "Keep mix when loading")->action();
    find (bar().menu(), "Wetter")->action();
    EXPECT_EQ (h.processor->apvts.getRawParameterValue ("mix")->load(), 77.0f);

    ASSERT_EQ (bar().remove(), "");
    EXPECT_EQ (find (bar().menu(), "Wetter"), nullptr) << "gone from the menu";
    EXPECT_EQ (bar().shownName(), "Presets") << "and from the bar";
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("; ");
}

// The A/B slots from the bar: a click plays the other slot, the menu copies one to the other,
// and a project saved and opened again shows the same slot, name and mark.
TEST_F (PresetBarTest, SlotsSwitchCopyAndComeBackWithTheProject)
{
    const auto& bank = factoryPresets();
    const auto click = [] (juce::Button& button) {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };
    click (bar().slotB);
    EXPECT_TRUE (bar().slotB.getToggleState());
    EXPECT_EQ (bar().shownName(), bank[0].name) << "an unvisited slot starts as a copy";
    bar().step (1);
    h.set ("mix", 60.0f);
    editor->tick();
    EXPECT_EQ (bar().shownName(), bank[1].name + " *");

    click (bar().slotA);
    EXPECT_TRUE (bar().slotA.getToggleState());
    EXPECT_EQ (bar().shownName(), bank[0].name);
    find (bar().menu(), "Copy B to A")->action();
    EXPECT_EQ (bar().shownName(), bank[1].name + " *");
    EXPECT_EQ (h.processor->apvts.getRawParameterValue ("mix")->load(), 60.0f);
    EXPECT_EQ (h.processor->history.undoName(), "Copy B to A");
    click (bar().previous);
    find (bar().menu(), "Copy A to B")->action();
    click (bar().slotB);
    EXPECT_EQ (bar().shownName(), bank[0].name) << "B now holds what A held";

    juce::MemoryBlock saved;
    h.processor->getStateInformation (saved);
    ProcessorHarness reopened (48000.0, 512, 2, false);
    reopened.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    MirvaneEditor again (*reopened.processor);
    EXPECT_TRUE (again.presetBar.slotB.getToggleState());
    EXPECT_EQ (again.presetBar.shownName(), bank[0].name);
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("; ");
}

// A factory category as it opens, each preset with the line that says what it is for.
TEST_F (PresetBarTest, AFactoryCategoryOpens)
{
    const auto& init = factoryPresets().front();
    const auto menu = bar().menu();
    const auto* category = find (menu, init.category);
    ASSERT_NE (category, nullptr);
    savePicture (renderMenu (*category->subMenu), "preset-menu-" + init.category.toLowerCase());
}

// A listing cut short at its bounds says so in the menu, under the user's own presets.
TEST_F (PresetBarTest, AListingCutShortSaysSo)
{
    ASSERT_EQ (bar().saveAs ("Mine", "User", false), "");
    const auto big = presetFolder().getChildFile ("Samples");
    ASSERT_TRUE (big.createDirectory());
    for (int i = 0; i <= PresetFiles::Listing::maxEntriesPerFolder; ++i)
        ASSERT_TRUE (big.getChildFile ("take" + juce::String (i) + ".wav").create());
    const auto menu = bar().menu();
    const juce::String says = "Not all listed: a folder over 2000 files or too deep";
    EXPECT_NE (find (menu, says), nullptr);
    EXPECT_NE (find (menu, "User"), nullptr) << "what was read is listed";
    savePicture (renderMenu (menu), "preset-menu-cut-short");
}

// A name refused in the rename dialog (empty, or one the category holds already) opens the
// dialog again with the reason, the name as typed; the next name is taken.
TEST_F (PresetBarTest, ARefusedNameKeepsTheDialogOpen)
{
    showOnScreen (*editor);
    ASSERT_EQ (bar().saveAs ("Taken", "Tests", false), "");
    ASSERT_EQ (bar().saveAs ("Mine", "Tests", false), "");
    const auto dialogNow = [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); };
    const auto answer = [&] (const juce::String& name) {
        auto* dialog = dialogNow();
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (name);
        dialog->exitModalState (1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };
    find (bar().menu(), "Rename...")->action();
    for (const auto& [typed, reason] : { std::pair<juce::String, juce::String> { "   ", "needs a name" }, { "Taken", "already in Tests" } })
    {
        SCOPED_TRACE (typed);
        answer (typed);
        auto* again = dialogNow();
        ASSERT_NE (again, nullptr) << "the dialog is open again";
        const auto shown = again->getProperties()[PresetBar::refusalProperty].toString();
        EXPECT_TRUE (shown.contains (reason)) << shown;
        EXPECT_EQ (again->getTextEditorContents ("name"), typed);
        EXPECT_EQ (bar().shownName(), "Mine");
    }
    savePicture (renderComponent (*dialogNow()), "preset-rename-refused");
    answer ("Kept");
    EXPECT_EQ (dialogNow(), nullptr);
    EXPECT_EQ (bar().shownName(), "Kept");
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("; ");
}

// The menu holds the six factory categories, and says how many files could not be read; a long
// name fits the bar without moving anything else in the header.
TEST_F (PresetBarTest, MenuAndALongName)
{
    presetFolder().getChildFile ("Broken").createDirectory();
    presetFolder().getChildFile ("Broken/A.mirvanepreset").replaceWithText ("<MirvanePreset");
    presetFolder().getChildFile ("Broken/B.mirvanepreset").replaceWithText ("not xml");
    const auto menu = bar().menu();
    for (const char* category : { "Echoes", "Rhythm", "Swells", "Space", "Pitch", "Character" })
        EXPECT_NE (find (menu, category), nullptr) << category;
    EXPECT_NE (find (menu, "2 preset files could not be read"), nullptr);
    savePicture (renderMenu (menu), "preset-menu");

    // Each factory preset says what it is for; its name is its own in its category.
    const auto& init = factoryPresets().front();
    const auto* item = find (menu, init.name);
    ASSERT_NE (item, nullptr);
    auto* described = dynamic_cast<DescribedMenuItem*> (item->customComponent.get());
    ASSERT_NE (described, nullptr);
    EXPECT_EQ (described->description(), init.description);
    EXPECT_TRUE (bar().saveAs (init.name, init.category, false).contains ("factory preset")) << "Save As says so";
    EXPECT_EQ (bar().saveAs (init.name, "Mine", false), "") << "in a category of its own it may";

    // Every factory name shows whole, with its mark too; the tooltip holds it and what it is for.
    for (const auto& preset : factoryPresets())
    {
        ASSERT_EQ (h.processor->loadPreset (preset), "");
        h.set ("mix", h.processor->apvts.getRawParameterValue ("mix")->load() < 50.0f ? 90.0f : 10.0f);
        editor->tick();
        EXPECT_EQ (bar().nameButton.getButtonText(), preset.name + " *");
        EXPECT_TRUE (bar().nameButton.getTooltip().contains (preset.description)) << preset.name;
        if (preset.name == "Semitone Stairs Down")
            savePicture (renderComponent (*editor).getClippedImage ({ 0, 0, 920, 52 }), "editor-header-longest-factory-name");
    }

    ASSERT_EQ (bar().saveAs ("A rather long name for a very particular dub echo", "Tests", false), "");
    editor->tick();
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (398, 12, 226, 28));
    EXPECT_LE (bar().getRight(), editor->undoButton.getX());
    savePicture (renderComponent (*editor).getClippedImage ({ 0, 0, 920, 52 }), "editor-header-long-preset-name");
}

namespace
{
// Fills a file system up to its last byte.
void fillUp (const juce::File& filler)
{
    const int fd = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE (fd, 0);
    const std::vector<char> chunk (512, 'x');
    while (::write (fd, chunk.data(), chunk.size()) > 0) {}
    ::close (fd);
}

// A file-size limit for this process while it lives; writes past it fail instead of raising a signal.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit previous {};
    void (*previousHandler) (int);
};
} // namespace

// A save that cannot be written whole leaves the preset's file byte for byte as it was, leaves no
// temporary behind, and says why in the window: on a full disk (a small tmpfs, where this test may
// mount one) and under a file-size limit.
TEST_F (PresetBarTest, ASaveThatCannotBeWholeKeepsTheOldFile)
{
    ASSERT_TRUE (presetFolder().createDirectory());
    const bool mounted = ::mount ("tmpfs", presetFolder().getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") == 0;
    if (! mounted)
        std::cout << "no tmpfs could be mounted here: the full disk is left untried\n";

    ASSERT_EQ (bar().saveAs ("Keep", "User", false), "");
    const auto file = presetFolder().getChildFile ("User/Keep.mirvanepreset");
    const auto saved = file.loadFileAsString();
    h.set ("mix", 91.0f);

    const struct
    {
        const char* name;
        const char* says;
        bool tried;
    } cases[] = { { "a full disk", "Could not save \"Keep\": the disk is full.", mounted },
                  { "a file-size limit", "Could not save \"Keep\": the file would be larger than this system allows.", true } };
    for (const auto& c : cases)
    {
        if (! c.tried)
            continue;
        SCOPED_TRACE (c.name);
        problems.clear();
        const auto filler = presetFolder().getChildFile ("filler");
        {
            std::optional<FileSizeLimit> limit;
            if (juce::String (c.name) == "a full disk")
                fillUp (filler);
            else
                limit.emplace ((rlim_t) saved.getNumBytesAsUTF8() / 2);
            find (bar().menu(), "Save")->action();
        }
        filler.deleteFile();
        EXPECT_EQ (problems.joinIntoString ("; "), c.says);
        EXPECT_EQ (file.loadFileAsString(), saved) << "the old preset is whole";
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary is left";
    }
    if (mounted)
        ::umount (presetFolder().getFullPathName().toRawUTF8());
}

// The Delete box asks before anything goes, and shows its question mark whole.
TEST_F (PresetBarTest, TheDeleteBoxShowsItsIconWhole)
{
    ASSERT_EQ (bar().saveAs ("Doomed", "Tests", false), "");
    showOnScreen (*editor);
    find (bar().menu(), "Delete...")->action();
    juce::AlertWindow* box = nullptr;
    for (int waited = 0; waited < 2000 && box == nullptr; waited += 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }
    ASSERT_NE (box, nullptr);
    const auto picture = renderComponent (*box);
    savePicture (picture, "delete-box");
    // The icon's circle (44 px, centred 40 px in, from 20 px down) lies inside the box, with the
    // box's own background all round it.
    const auto background = picture.getPixelAt (40, 8);
    for (const auto& [x, y] : { std::pair { 40, 22 }, { 40, 62 }, { 20, 42 }, { 60, 42 } })
        EXPECT_GT (colourDistance (picture.getPixelAt (x, y), background), 20) << x << ", " << y;
    for (const auto& [x, y] : { std::pair { 40, 16 }, { 40, 68 }, { 14, 42 } })
        EXPECT_LT (colourDistance (picture.getPixelAt (x, y), background), 6) << x << ", " << y;
    box->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (presetFolder().getChildFile ("Tests/Doomed.mirvanepreset").existsAsFile()) << "cancelled: kept";
}
