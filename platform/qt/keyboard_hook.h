#pragma once

#include <cstdint>

namespace platform {

// Virtual-key codes as the crossing input knows them.
constexpr uint16_t VK_F1 = 0x70;
constexpr uint16_t VK_F12 = 0x7B;

// Hook code passed with every notification: the message is being taken from the queue.
constexpr int32_t HC_ACTION = 0;
// Bit 31 of the flags: set for a release. Bit 30: the key was already down, so
// it is set for an auto-repeated press and for every release. The low 16 bits
// hold the repeat count, 1 for each message.
constexpr intptr_t KF_RELEASE = intptr_t{1} << 31;
constexpr intptr_t KF_REPEAT = intptr_t{1} << 30;

// code, key (low 16 bits: virtual-key code), flags; a non-zero result consumes the key.
using KeyboardHookProc = intptr_t (*)(int32_t code, uintptr_t key, intptr_t flags);
using HookHandle = void*;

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
