/*
 * Checks where protocols are saved: beside the executable when that folder accepts new files and
 * the program is not installed, otherwise in a subfolder of the documents. Fixture tests build
 * their folders under a temporary directory and pass the executable folder, the documents folder
 * and the installed flag by hand; one test also runs the overload without arguments on the real
 * program folder. A table checks separately how a path is told to be an installed one. On Linux a
 * guard object makes a folder refuse new files, and tests that cannot get such a folder are
 * skipped.
 */
#include "protocol/protocol_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/race_data.h"
#include "golden_race.h"
#include "protocol/protocol_file.h"

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace {

const QString subfolder = QString::fromUtf8(protocol::documents_subfolder);

// Creates or truncates the file and puts one byte in it. QFile makes no missing folders, so
// callers make the parent first.
bool write_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

// Hidden entries are listed too, so a leftover probe file with a leading dot would also show.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

#ifdef __linux__
// A folder nobody can create files in. Root writes through permission bits, so for root the
// folder is bound onto itself and the binding remounted read-only, as an installed program's
// folder would be for an operator.
class ReadOnlyFolder {
  public:
    // A failure here does not throw; it leaves ready() false and the reason in why(), so the test
    // can skip itself.
    explicit ReadOnlyFolder(const QString& path) : path_(path.toStdString()) {
        QDir().mkpath(path);
        if (::geteuid() != 0) {
            // The owner keeps read and execute, so the folder can still be listed and entered;
            // only making entries in it fails.
            ready_ = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
            if (!ready_) why_ = "cannot take the write permission away";
            return;
        }
        // A plain bind does not apply the read-only flag, so the folder is bound first and made
        // read-only by a second call.
        if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = std::string("cannot bind the folder: ") + std::strerror(errno);
            return;
        }
        // Set before the remount, so the destructor detaches the binding even when the remount
        // fails.
        bound_ = true;
        ready_ = ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                         nullptr) == 0;
        if (!ready_) why_ = std::string("cannot remount read-only: ") + std::strerror(errno);
    }
    // Unmounts first, because permissions cannot be changed through a read-only mount. Giving the
    // write permission back lets the fixture's temporary directory, destroyed after this object,
    // be removed.
    ~ReadOnlyFolder() {
        if (bound_) ::umount2(path_.c_str(), MNT_DETACH);
        QFile::setPermissions(QString::fromStdString(path_),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A copy's destructor would unmount the folder and make it writable while the other object
    // still relies on it.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

  private:
    std::string path_;
    bool bound_ = false;
    bool ready_ = false;
    // Filled on each path that leaves ready_ false, empty otherwise.
    std::string why_;
};
#endif

// GoogleTest builds a new fixture object for each test, so folders made by one test are not seen
// by another.
class ProtocolFolder : public testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running with an unusable folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Only builds the path; nothing is created on disk.
    QString at(const QString& name) const { return dir_.path() + "/" + name; }
    QString in_documents() const { return at("Documents/" + subfolder); }

    QTemporaryDir dir_;
};

TEST_F(ProtocolFolder, AWritableExecutableFolderKeepsItsProtocols) {
    const QString exe = at("bin");
    ASSERT_TRUE(QDir().mkpath(exe));

    // The last argument says whether the program counts as installed.
    EXPECT_EQ(protocol::protocol_folder(exe, at("Documents"), false), exe);
    EXPECT_FALSE(QFileInfo::exists(at("Documents"))) << "nothing is made in the documents";
    EXPECT_TRUE(entries(exe).isEmpty())
        << "the probe leaves nothing behind: " << entries(exe).join(", ").toStdString();
}

TEST_F(ProtocolFolder, AMissingExecutableFolderSendsThemToTheDocuments) {
    // Neither folder exists yet, so the call has to make Documents as well as the subfolder in it.
    EXPECT_EQ(protocol::protocol_folder(at("gone"), at("Documents"), false), in_documents());
    EXPECT_TRUE(QFileInfo(in_documents()).isDir()) << "made with the documents folder itself";
    EXPECT_FALSE(QFileInfo::exists(at("gone")));
}

TEST_F(ProtocolFolder, AnExistingDocumentsSubfolderIsUsedAsItIs) {
    ASSERT_TRUE(QDir().mkpath(in_documents()));
    ASSERT_TRUE(write_file(in_documents() + "/earlier.txt"));

    EXPECT_EQ(protocol::protocol_folder(at("gone"), at("Documents"), false), in_documents());
    // Comparing the whole list shows both that the earlier file survives and that no probe file is
    // added.
    EXPECT_EQ(entries(in_documents()), QStringList{"earlier.txt"});
}

TEST_F(ProtocolFolder, AFileInTheWayOfTheSubfolderLeavesAPathThatFailsToWrite) {
    ASSERT_TRUE(QDir().mkpath(at("Documents")));
    // A plain file now holds the subfolder's name, so no folder can be made there. The path is
    // still returned, and the failure shows only when something is written.
    ASSERT_TRUE(write_file(in_documents()));

    EXPECT_EQ(protocol::protocol_folder(at("gone"), at("Documents"), false), in_documents());
    EXPECT_FALSE(protocol::accepts_new_files(in_documents()));
}

TEST_F(ProtocolFolder, TheProgramsOwnWritableFolderIsTheProtocolFolder) {
    const QString exe = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(protocol::accepts_new_files(exe)) << "the tests run from their build folder";
    // For an installed path the expected folder would be in the documents, so the comparison below
    // would not apply.
    if (protocol::is_installed(exe, protocol::this_install_layout())) {
        GTEST_SKIP() << "the build folder lies where programs are installed: " << exe.toStdString();
    }
    EXPECT_EQ(protocol::protocol_folder(), exe);

    engine::RaceData race;
    golden::fill_race(race);
    EXPECT_EQ(protocol::protocol_file_name(race),
              exe + "/Eco-expert Race1 Group2 05-07-2007 14-30.txt");
}

TEST_F(ProtocolFolder, AnInstalledProgramKeepsItsProtocolsInTheDocumentsThoughItMayWriteBeside) {
    const QString exe = at("usr/bin");
    ASSERT_TRUE(QDir().mkpath(exe));
    // Proves the folder is writable, so only the installed flag can send the protocols elsewhere.
    ASSERT_TRUE(protocol::accepts_new_files(exe));

    EXPECT_EQ(protocol::protocol_folder(exe, at("Documents"), true), in_documents());
    EXPECT_TRUE(QFileInfo(in_documents()).isDir());
    EXPECT_TRUE(entries(exe).isEmpty()) << entries(exe).join(", ").toStdString();
}

// Paths start with "@" for the test's own folder; an entry is made at the prefix's desktop entry.
struct InstalledCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* executable_folder;
    const char* entry_prefix;  // where the install's desktop entry is put, or null
    // How the path is compared with the layout's folders: "c:/program files/eco" lies in
    // "C:/Program Files" only when case is ignored.
    Qt::CaseSensitivity name_case;
    bool installed;
};

// clang-format off
const InstalledCase installed_cases[] = {
    {"usr_bin",              "/usr/bin",              nullptr,  Qt::CaseSensitive,   true},
    {"usr_local_bin",        "/usr/local/bin",        nullptr,  Qt::CaseSensitive,   true},
    {"opt_own_folder",       "/opt/ecoboard",         nullptr,  Qt::CaseSensitive,   true},
    {"usr_itself",           "/usr",                  nullptr,  Qt::CaseSensitive,   true},
    {"unclean_usr_path",     "/usr/./lib/../bin/",    nullptr,  Qt::CaseSensitive,   true},
    {"name_only_begins_usr", "/usrdata/bin",          nullptr,  Qt::CaseSensitive,   false},
    {"home_folder",          "/home/official/board",  nullptr,  Qt::CaseSensitive,   false},
    {"configured_bin",       "/srv/club/bin",         nullptr,  Qt::CaseSensitive,   true},
    {"scratch_prefix",       "@/root/usr/bin",        "@/root/usr", Qt::CaseSensitive, true},
    {"scratch_without_entry","@/root/usr/bin",        nullptr,  Qt::CaseSensitive,   false},
    {"entry_but_not_bin",    "@/root/usr/tools",      "@/root/usr", Qt::CaseSensitive, false},
    {"program_files_case",   "c:/program files/eco",  nullptr,  Qt::CaseInsensitive, true},
    {"case_kept_apart",      "c:/program files/eco",  nullptr,  Qt::CaseSensitive,   false},
};
// clang-format on

class InstalledProgram : public ProtocolFolder, public testing::WithParamInterface<InstalledCase> {
  protected:
    QString path(const char* text) const {
        const QString p = QString::fromUtf8(text);
        // Drops the "@" but keeps the slash after it, so "@/root/usr/bin" becomes the temporary
        // path followed by "/root/usr/bin".
        return p.startsWith('@') ? dir_.path() + p.mid(1) : p;
    }
};

TEST_P(InstalledProgram, IsToldByItsPathAlone) {
    const InstalledCase& c = GetParam();
    protocol::InstallLayout layout;
    // A path counts when it is one of these folders or lies below one. "/usrdata/bin" merely
    // shares its first letters with "/usr" and must not count.
    layout.system_folders = {"/usr", "/usr/local", "/opt", "C:/Program Files"};
    layout.full_bin_folder = "/srv/club/bin";
    // Outside the folders above, a prefix counts only if it holds the desktop entry and the
    // executable is in its bin subfolder; the scratch cases take away one condition each.
    layout.bin_subfolder = "bin";
    layout.entry_in_prefix = "share/applications/org.example.ecoboard.desktop";
    layout.name_case = c.name_case;
    if (c.entry_prefix != nullptr) {
        const QString entry = QDir(path(c.entry_prefix)).filePath(layout.entry_in_prefix);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
        ASSERT_TRUE(write_file(entry));
    }
    EXPECT_EQ(protocol::is_installed(path(c.executable_folder), layout), c.installed);
}

INSTANTIATE_TEST_SUITE_P(Folders, InstalledProgram, testing::ValuesIn(installed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThisInstall, KnowsTheBinFolderItInstallsTo) {
    const protocol::InstallLayout layout = protocol::this_install_layout();
    EXPECT_TRUE(layout.full_bin_folder.endsWith("/" + layout.bin_subfolder))
        << layout.full_bin_folder.toStdString();
    // The layout must recognise its own install folder, whatever prefix the build was configured
    // with.
    EXPECT_TRUE(protocol::is_installed(layout.full_bin_folder, layout));
    EXPECT_TRUE(layout.entry_in_prefix.endsWith("applications/org.example.ecoboard.desktop"));
}

#ifdef __linux__
TEST_F(ProtocolFolder, AReadOnlyExecutableFolderSendsThemToTheDocuments) {
    const QString exe = at("usr/bin");
    const ReadOnlyFolder read_only(exe);
    if (!read_only.ready()) GTEST_SKIP() << read_only.why();
    // Checks the guard with a plain write, independently of accepts_new_files(), which is tested
    // next.
    ASSERT_FALSE(write_file(exe + "/test.txt")) << "the folder must refuse new files";

    EXPECT_FALSE(protocol::accepts_new_files(exe));
    EXPECT_EQ(protocol::protocol_folder(exe, at("Documents"), false), in_documents());
    EXPECT_TRUE(protocol::accepts_new_files(in_documents()));
}

TEST_F(ProtocolFolder, DocumentsThatCannotBeMadeLeaveAPathThatFailsToWrite) {
    // Documents would have to be made inside this read-only folder, so both the executable folder
    // and the fallback are unavailable.
    const ReadOnlyFolder read_only(at("home"));
    if (!read_only.ready()) GTEST_SKIP() << read_only.why();
    const QString documents = at("home/Documents");

    EXPECT_EQ(protocol::protocol_folder(at("gone"), documents, false), documents + "/" + subfolder);
    EXPECT_FALSE(QFileInfo::exists(documents));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // applicationDirPath() needs an application object, so it is made before any test runs.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
