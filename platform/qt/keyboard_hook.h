#pragma once

#include <cstdint>

#include "platform/core/key_codes.h"

namespace platform {

// Application-wide: the procedure sees every key message of every window of
// the program once (press, each auto-repeat, release), modal dialogs and
// message boxes included, before the window handles it. Install and remove on
// the UI thread, after the application object exists. Null on failure. The
// hook installed last is asked first; a key it consumes reaches no other hook.
HookHandle install_keyboard_hook(KeyboardHookProc proc);
// False for a handle that is not installed (never, or already removed).
bool remove_keyboard_hook(HookHandle handle);

// Maps a Qt key (Qt::Key) to its virtual-key code; 0 for keys without one.
uint16_t virtual_key_from_qt(int qt_key);

}  // namespace platform
