// The viewer: the window, the GPU interlacer, what is shown, the keys, the
// eye feed and the overlay, frame by frame.
#pragma once

#include <memory>
#include <string>

#include <ZuSdk.h>

#include "cli.h"
#include "display_open.h"
#include "window.h"

namespace zv {

struct Setup {
    Options options;
    zi::OpenedDisplay display;   // usage as the viewer starts
    Rect place;                  // the display's picture on the desktop
};

// Runs the viewer until Escape, the window closing or the last of
// options.frames; returns the process's exit code. The display handle's
// usage is what the viewer ended with.
int RunViewer(Setup *setup);

} // namespace zv
