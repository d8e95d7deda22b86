/*
 * Installs an Xlib error handler that does nothing, and looks for DISPLAY in the environment.
 */
#include "HostWindow.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void ignoreXErrors()
{
    XSetErrorHandler (ignoreXError);
}

bool haveDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}
