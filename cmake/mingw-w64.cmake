# Cross-build for 64-bit Windows with Debian's MinGW-w64, the POSIX-threads variant so that
# std::thread and std::mutex work. The tests run under Wine through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ECOBOARD_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ECOBOARD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ECOBOARD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ECOBOARD_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ECOBOARD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe each: no libstdc++, winpthread or zlib DLLs to find at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ZLIB_USE_STATIC_LIBS ON)

# ctest, and gtest_discover_tests when it lists the tests, start every program through Wine.
# The tests are listed when ctest starts rather than after each link, so that building needs no
# Wine; a listing is redone only when its program was built again.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
