// Lets a benchmark that starts the installer learn when its first frame is on the screen.
#pragma once

#include "window/PaintManagerUI.h"

// When the environment names an event in VX_FIRST_FRAME_EVENT, that event is set once the
// window of `manager` has shown its first frame. Without the variable (every real start) it
// does nothing.
void ReportFirstFrame(Lomar::CPaintManagerUI& manager);
