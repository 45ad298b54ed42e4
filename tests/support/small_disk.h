#pragma once

// A small tmpfs mounted for one test, to make a folder fail the way a full or
// read-only disk does. Mounting needs the right to mount (root, or a user
// namespace); without it the test that asked is skipped. Free of Qt, so the
// tests that run under ThreadSanitizer can use it too.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace test_support {

class SmallDisk {
  public:
    enum class Mode { writable, read_only };

    SmallDisk(const std::string& at, int kib, Mode mode = Mode::writable) : at_(at) {
#ifdef __linux__
        std::error_code ec;
        std::filesystem::create_directories(at, ec);
        const std::string options = "size=" + std::to_string(kib) + "k";
        const unsigned long flags = mode == Mode::read_only ? MS_RDONLY : 0;
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", flags, options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
#else
        (void)kib;
        (void)mode;
        why_ = "mounting is tried on Linux only";
#endif
    }
    ~SmallDisk() {
#ifdef __linux__
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Mounts the disk again read-only, with what was written on it.
    bool make_read_only() {
#ifdef __linux__
        if (!mounted_) return false;
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
        return false;
#endif
    }
    bool mounted() const {
        return mounted_;
    }
    const std::string& why() const {
        return why_;
    }

    // Writes a file until the disk refuses more; true when the disk is full.
    bool fill() const {
        const std::string block(1024, 'f');
        std::FILE* filler = std::fopen((at_ + "/filler").c_str(), "wb");
        if (filler == nullptr) return false;
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
        const std::string probe_path = at_ + "/probe";
        std::FILE* probe = std::fopen(probe_path.c_str(), "wb");
        const bool full = probe == nullptr ||
                          std::fwrite(block.data(), 1, block.size(), probe) != block.size() ||
                          std::fflush(probe) != 0;
        if (probe != nullptr) std::fclose(probe);
        std::remove(probe_path.c_str());
        return full;
    }

  private:
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace test_support
