#pragma once

#include <string>
#include <string_view>

namespace platform {

// A file that is only appended to, each append on stable storage before it
// returns (fdatasync; FlushFileBuffers on Windows). Paths are UTF-8.
class DurableFile {
  public:
    enum class Created { ok, exists, failed };

    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Creates a new file; never opens one that is already there.
    Created create_new(const std::string& path);
    // Opens a file that is there, to append to it.
    bool open_existing(const std::string& path);
    // Writes all of `bytes` at the end and flushes them to the disk.
    bool append(std::string_view bytes);
    bool is_open() const;
    void close();

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Renames `from` to `to` unless `to` exists; false when nothing was renamed.
bool rename_to_new(const std::string& from, const std::string& to);
bool file_exists(const std::string& path);
bool remove_file(const std::string& path);

// Puts `replacement` in the place of `path` in one step, and keeps what stood at `path` as
// `backup` (which must not exist): at every moment `path` holds the one file or the other.
// False, with `path` as it was, when that cannot be done.
bool replace_keeping(const std::string& path, const std::string& replacement,
                     const std::string& backup);

}  // namespace platform
