#pragma once

#include <QString>

namespace platform {

// The folder of the program file (executable or shared library) that holds `address`: the board's
// library finds the additions' modules installed beside it, wherever the program was put.
// Empty where the system cannot tell.
QString library_folder(const void* address);

}  // namespace platform
