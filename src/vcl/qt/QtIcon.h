// The program's window icon, drawn in code.
#pragma once

#include <QIcon>

namespace vcl::qt {

// A 32x32 icon: a small waveform over the figure "32" on a dark rounded tile.
QIcon ProgramIcon();

}  // namespace vcl::qt
