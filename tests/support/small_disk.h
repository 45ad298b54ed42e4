#pragma once

// A small tmpfs mounted for one test, to make a folder fail the way a full or
// read-only disk does. Mounting needs the right to mount (root, or a user
// namespace); without it the test that asked is skipped.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace test_support {

class SmallDisk {
  public:
    enum class Mode { writable, read_only };

    SmallDisk(const QString& at, int kib, Mode mode = Mode::writable) : at_(at) {
#ifdef __linux__
        QDir().mkpath(at);
        const std::string options = "size=" + std::to_string(kib) + "k";
        const unsigned long flags = mode == Mode::read_only ? MS_RDONLY : 0;
        mounted_ = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", flags,
                           options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
#else
        (void)kib;
        (void)mode;
        why_ = "mounting is tried on Linux only";
#endif
    }
    ~SmallDisk() {
#ifdef __linux__
        if (mounted_) ::umount2(QFile::encodeName(at_).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const {
        return mounted_;
    }
    const std::string& why() const {
        return why_;
    }

    // Writes a file until the disk refuses more; true when the disk is full.
    bool fill() const {
        QFile filler(at_ + "/filler");
        if (!filler.open(QIODevice::WriteOnly)) return false;
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QFile probe(at_ + "/probe");
        const bool full = !probe.open(QIODevice::WriteOnly) || probe.write(block) != block.size() ||
                          !probe.flush();
        probe.close();
        probe.remove();
        return full;
    }

  private:
    QString at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace test_support
