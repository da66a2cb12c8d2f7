// The keyboard's lock indicators for the status bar's Caps Lock, Num Lock and Scroll Lock
// panes. Under X11 they are read from the keyboard extension of the display the program
// runs on (libX11 is loaded when first needed, so the build needs no X11 files); other
// display servers give no indicator state to a program, and the panes stay blank there.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

namespace orv {

// Bits of an indicator state.
enum : uint32_t { kIndicatorCaps = 1u << 0, kIndicatorNum = 1u << 1, kIndicatorScroll = 1u << 2 };

// The current state, or nothing when the display server tells none.
using KeyIndicatorSource = std::function<std::optional<uint32_t>()>;

// The source the status bars read: the X11 reader by default; a test installs its own
// (null puts the default back).
void SetKeyIndicatorSource(KeyIndicatorSource source);
std::optional<uint32_t> ReadKeyIndicators();

// The X11 reader: the named indicators "Caps Lock", "Num Lock" and "Scroll Lock" of the
// core keyboard; nothing when the program does not run on an X11 display or the library or
// its keyboard extension cannot be had.
std::optional<uint32_t> ReadX11KeyIndicators();

}  // namespace orv
