// The live view lists and serves the season's sheets beside the day's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "season/season_sheet.h"
#include "web/results_folder.h"
#include "web/routes.h"

namespace {

namespace fs = std::filesystem;

// Three real season sheets lie among near misses in one folder, and only the real ones may be
// listed.
TEST(SeasonPublishedTest, SeasonSheetsListedOthersNot) {
    const fs::path folder = fs::temp_directory_path() / "season_published_test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Only the name matters here, so the content is a single letter. The u8string makes the path
    // from UTF-8 bytes whatever the locale.
    const auto put = [&folder](const std::string& name) {
        std::ofstream(folder / fs::path(std::u8string(name.begin(), name.end()))) << "x";
    };
    const std::string base = season::season_base_name("Eco-expert", 2026);
    // The near misses each break one part of the name: the class token, the four-digit year, the
    // extension, an empty class, and a letter after the year.
    for (const std::string& name :
         {base + ".html", base + ".xlsx", base + ".csv", std::string("Сезон Eco expert 2026.csv"),
          std::string("Сезон Eco-expert 26.csv"), std::string("Сезон Eco-expert 2026.txt"),
          std::string("Сезон  2026.csv"), std::string("Сезон Eco-expert 2026x.csv")}) {
        put(name);
    }
    // Expected in name order, not in the order the files were made.
    EXPECT_EQ(web::published_files(folder),
              (std::vector<std::string>{base + ".csv", base + ".html", base + ".xlsx"}));
    // The name comes percent-encoded, as in a browser's request, and must still be routed as a
    // results file.
    EXPECT_EQ(web::route_for("/results/" +
                             std::string("%D0%A1%D0%B5%D0%B7%D0%BE%D0%BD%20Eco-expert%202026.csv"))
                  .kind,
              web::RouteKind::results_file);
    fs::remove_all(folder);
}

}  // namespace
