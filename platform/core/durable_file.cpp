#include "platform/core/durable_file.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {
namespace {

std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

DurableFile::~DurableFile() {
    close();
}

#ifdef _WIN32

DurableFile::Created DurableFile::create_new(const std::string& path) {
    close();
    const std::wstring wide = fs_path(path).wstring();
    HANDLE h = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_EXISTS ? Created::exists : Created::failed;
    }
    handle_ = h;
    return Created::ok;
}

bool DurableFile::open_existing(const std::string& path) {
    close();
    const std::wstring wide = fs_path(path).wstring();
    HANDLE h = CreateFileW(wide.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    return true;
}

static void sync_folder_of(const std::string&) {}

bool DurableFile::append(std::string_view bytes) {
    if (handle_ == nullptr) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() > 1u << 20 ? 1u << 20 : bytes.size());
        if (!WriteFile(static_cast<HANDLE>(handle_), bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return FlushFileBuffers(static_cast<HANDLE>(handle_)) != 0;
}

bool DurableFile::is_open() const {
    return handle_ != nullptr;
}

void DurableFile::close() {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

#else

// A new or changed name must survive a power cut: flush the folder too.
static void sync_folder_of(const std::string& path) {
    const std::string folder = fs_path(path).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

DurableFile::Created DurableFile::create_new(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? Created::exists : Created::failed;
    fd_ = fd;
    sync_folder_of(path);
    return Created::ok;
}

bool DurableFile::open_existing(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    fd_ = fd;
    return true;
}

bool DurableFile::append(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return ::fdatasync(fd_) == 0;
}

bool DurableFile::is_open() const {
    return fd_ >= 0;
}

void DurableFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

#endif

bool rename_to_new(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (std::filesystem::exists(fs_path(to), ec)) return false;
    std::filesystem::rename(fs_path(from), fs_path(to), ec);
    return !ec;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(fs_path(path), ec);
}

bool remove_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove(fs_path(path), ec);
}

bool replace_keeping(const std::string& path, const std::string& replacement,
                     const std::string& backup) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs_path(backup), ec)) return false;
    if (fs::exists(fs_path(path), ec)) {
        // A second name for the file leaves it in place; a file system without links gets a copy.
        fs::create_hard_link(fs_path(path), fs_path(backup), ec);
        if (ec) {
            ec.clear();
            fs::copy_file(fs_path(path), fs_path(backup), ec);
            if (ec) {
                fs::remove(fs_path(backup), ec);
                return false;
            }
        }
    }
    fs::rename(fs_path(replacement), fs_path(path), ec);
    if (ec) return false;
    sync_folder_of(path);
    return true;
}

}  // namespace platform
