#pragma once

#include <cstdint>

// What a keyboard hook procedure is handed, free of any window system: the
// engine's key procedure needs these and nothing of the hook's installation.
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

}  // namespace platform
