// Files, viewer and devices of the window library: file copy and directory
// scan, the text file viewer, record files, printer output, the tone and
// tune player and print page drawing. Statuses are those of the window
// manager's file routines: 0, -1 at the end of a file, or an error number.
#pragma once

#include <cstdint>

namespace winlib {

// --- File copy and directory scan

// --- Text file viewer

// --- Record files

// --- Print page drawing

// --- Printer output

// --- Tone and tune player

}  // namespace winlib
