// Rewrites every sheet of a protocols folder from its journals and stores, as the program writes
// them: each confirmed race's page and tables, each race day's sheets, each season's sheets.
// Usage: ecoboard-sheets FOLDER | ecoboard-sheets --check FOLDER
// Exit status: 0 when written (or, with --check, when every file on disk is what the journals
// give), 1 when --check finds a file that differs or is missing, 2 when the folder, a journal or
// a store cannot be read whole: then nothing is written.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "event/atomic_file.h"
#include "event/day_races.h"
#include "tools/sheets_render.h"
#include "tools/workbook_compare.h"

namespace {

std::string read_bytes(const std::filesystem::path& path, bool& found) {
    std::error_code error;
    found = std::filesystem::is_regular_file(path, error);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool same_file(const std::filesystem::path& made, const std::filesystem::path& on_disk,
               const std::string& name) {
    if (name.ends_with(".xlsx")) return tools::same_workbook(made, on_disk);
    bool found = false;
    const std::string disk = read_bytes(on_disk, found);
    bool made_found = false;
    return found && read_bytes(made, made_found) == disk;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The race pages' charts are drawn by Qt's SVG painter, which needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "Использование: %s ПАПКА | %s --check ПАПКА\n", argv[0], argv[0]);
        return 2;
    }
    const std::filesystem::path folder = event::utf8_path(argv[check ? 2 : 1]);
    QTemporaryDir scratch_dir;
    if (!scratch_dir.isValid()) {
        std::fprintf(stderr, "Не удалось создать временную папку.\n");
        return 2;
    }
    const std::filesystem::path scratch = event::utf8_path(scratch_dir.path().toStdString());
    const tools::Rendered rendered = tools::render_sheets(folder, scratch);
    if (!rendered.faults.empty()) {
        std::fprintf(stderr, "Листы папки %s не пересобраны, ничего не записано:\n",
                     event::path_utf8(folder).c_str());
        for (const std::string& f : rendered.faults) std::fprintf(stderr, "  %s\n", f.c_str());
        return 2;
    }
    int status = 0;
    for (const std::string& name : rendered.names) {
        const std::filesystem::path made = scratch / event::utf8_path(name);
        const std::filesystem::path on_disk = folder / event::utf8_path(name);
        if (check) {
            std::error_code error;
            if (!std::filesystem::exists(on_disk, error)) {
                std::printf("нет файла: %s\n", name.c_str());
                status = 1;
            } else if (!same_file(made, on_disk, name)) {
                std::printf("отличается: %s\n", name.c_str());
                status = 1;
            }
            continue;
        }
        bool found = false;
        const std::string bytes = read_bytes(made, found);
        const std::string fault = event::write_atomically(on_disk, bytes);
        if (!fault.empty()) {
            std::fprintf(stderr, "%s\n", fault.c_str());
            status = 2;
            continue;
        }
        std::printf("записан: %s\n", name.c_str());
    }
    if (check && status == 0) {
        std::printf("Проверено файлов: %zu, все такие, какими их дают журналы.\n",
                    rendered.names.size());
    }
    return status;
}
