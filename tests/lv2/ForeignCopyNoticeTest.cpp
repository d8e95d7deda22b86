#include "Pictures.h"

#include "lv2/ForeignCopyNotice.h"
#include "lv2/LiveInstances.h"

#include <gtest/gtest.h>

// The window's message names the other copy's folder and fits its window: every line is drawn
// inside the notice, in the accent for the headline and the text colour below it.
TEST (ForeignCopyNotice, NamesTheOtherCopyAndFitsItsWindow)
{
    const juce::String other = "/home/someone/.lv2/Mirvane.lv2";
    ForeignCopyNotice notice (other, "/usr/lib/lv2/Mirvane.lv2");
    EXPECT_EQ (notice.message(), "Another copy of Mirvane is installed at " + other + ": remove one of them");
    EXPECT_EQ (ForeignCopyNotice ({}, "/usr/lib/lv2/Mirvane.lv2").message(),
               "Another copy of Mirvane is installed: remove one of them");

    const auto image = renderComponent (notice);
    savePicture (image, "lv2-foreign-copy-notice");
    const auto background = image.getPixelAt (2, 2);
    int headlineRows = 0, detailRows = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        bool lit = false;
        for (int x = 0; x < image.getWidth() && ! lit; ++x)
            lit = colourDistance (image.getPixelAt (x, y), background) > 60;
        (y < image.getHeight() / 2 ? headlineRows : detailRows) += lit ? 1 : 0;
    }
    EXPECT_GT (headlineRows, 10);
    EXPECT_GT (detailRows, 10);
    // Nothing is drawn in the margin at the bottom: the text fits.
    for (int x = 0; x < image.getWidth(); ++x)
        ASSERT_LE (colourDistance (image.getPixelAt (x, image.getHeight() - 3), background), 10) << x;
}

// Only instances this library made and has not destroyed are its own.
TEST (LiveInstances, KnowsOnlyTheInstancesStillAlive)
{
    int a = 0, b = 0;
    LiveInstances::add (&a);
    EXPECT_TRUE (LiveInstances::contains (&a));
    EXPECT_FALSE (LiveInstances::contains (&b));
    LiveInstances::remove (&a);
    EXPECT_FALSE (LiveInstances::contains (&a));
}
