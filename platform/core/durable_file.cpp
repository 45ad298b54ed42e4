#include "platform/core/durable_file.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <optional>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace platform {
namespace {

#ifdef _WIN32
// Windows takes the names in UTF-16 through its wide API; the narrow one would read them in the
// local code page and lose every letter outside it. Invalid UTF-8 names no file.
std::optional<std::wstring> wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        out.data(), n);
    return out;
}
#endif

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
    const std::optional<std::wstring> name = wide(path);
    if (!name || name->empty()) return Created::failed;
    // Shared for reading and writing as a file is on POSIX: a journal can be read while its
    // race runs, and both halves behave alike.
    HANDLE h = CreateFileW(name->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::exists
                                                                           : Created::failed;
    }
    handle_ = h;
    return Created::ok;
}

bool DurableFile::open_existing(const std::string& path) {
    close();
    const std::optional<std::wstring> name = wide(path);
    if (!name || name->empty()) return false;
    HANDLE h = CreateFileW(name->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    return true;
}

// Windows keeps a folder's entries with the files themselves: nothing to flush.
static void sync_folder_of(const std::string&) {}

bool DurableFile::append(std::string_view bytes) {
    if (handle_ == nullptr) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() > 1u << 20 ? 1u << 20 : bytes.size());
        if (!WriteFile(static_cast<HANDLE>(handle_), bytes.data(), chunk, &written, nullptr) ||
            written == 0) {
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

bool rename_to_new(const std::string& from, const std::string& to) {
    const std::optional<std::wstring> old_name = wide(from);
    const std::optional<std::wstring> new_name = wide(to);
    if (!old_name || !new_name || old_name->empty() || new_name->empty()) return false;
    // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a name that is taken, with no
    // moment between a look and the move; files and folders alike.
    return MoveFileExW(old_name->c_str(), new_name->c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool file_exists(const std::string& path) {
    const std::optional<std::wstring> name = wide(path);
    return name && !name->empty() && GetFileAttributesW(name->c_str()) != INVALID_FILE_ATTRIBUTES;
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

#endif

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
