#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "season/season_standings.h"

struct sqlite3;

namespace season {

// The seasons' settings and the official's decisions on people, in the protocols folder.
inline constexpr std::string_view season_store_name = "season.sqlite";

class SeasonStore {
  public:
    struct Opened {
        std::unique_ptr<SeasonStore> store;  // none when there is none, or it is refused
        std::string fault;                   // why a store that is there was refused
    };
    // Opens the folder's store. With create, a folder without one gets a new store, made whole
    // beside it and then renamed into place. A damaged store, or one of another schema, is
    // refused and left as it is: it holds the official's settings.
    static Opened open(const std::filesystem::path& folder, bool create);
    // Whether the folder's store would be refused, without changing anything: its fault, or empty.
    static std::string check(const std::filesystem::path& folder);
    ~SeasonStore();
    SeasonStore(const SeasonStore&) = delete;
    SeasonStore& operator=(const SeasonStore&) = delete;

    std::optional<SeasonSettings> settings(int32_t year);
    std::vector<int32_t> years();
    std::vector<Decision> decisions();

    // Each one transaction; false, with last_error(), when the change did not reach the store.
    bool save(const SeasonSettings& settings);
    // Replaces an earlier decision on the same two people.
    bool decide(const Decision& decision);

    const std::string& last_error() const { return last_error_; }

  private:
    explicit SeasonStore(sqlite3* db) : db_(db) {}
    bool fail(const std::string& what);
    sqlite3* db_;
    std::string last_error_;
};

}  // namespace season
