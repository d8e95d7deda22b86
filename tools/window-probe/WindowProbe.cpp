// Prints a checksum of the pixels in a rectangle of an X window, so that a check that drives a
// window with xdotool can tell whether what a user sees there changed.
//
//   mirvane-window-probe WINDOW_ID X Y WIDTH HEIGHT
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: mirvane-window-probe WINDOW_ID X Y WIDTH HEIGHT\n");
        return 2;
    }
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }
    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const int x = std::atoi (argv[2]), y = std::atoi (argv[3]);
    const auto width = (unsigned) std::atoi (argv[4]), height = (unsigned) std::atoi (argv[5]);
    auto* image = XGetImage (display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        std::fprintf (stderr, "the rectangle could not be read\n");
        XCloseDisplay (display);
        return 1;
    }
    // FNV-1a over the pixels, row by row.
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned row = 0; row < height; ++row)
        for (unsigned column = 0; column < width; ++column)
        {
            hash ^= (std::uint64_t) XGetPixel (image, (int) column, (int) row);
            hash *= 1099511628211ull;
        }
    std::printf ("%016llx\n", (unsigned long long) hash);
    XDestroyImage (image);
    XCloseDisplay (display);
    return 0;
}
