#pragma once
// File descriptors that libraries open without asking for close-on-exec
// (a network library's socket): marked so, a program the station starts
// (the desktop's viewer of an exported file) does not keep them open, and a
// broker sees the station's connection end when the station ends it.

namespace scada {

// Marks fd close-on-exec; false when it is not an open descriptor.
bool SetCloseOnExec(int fd);

} // namespace scada
