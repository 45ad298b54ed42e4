/*
 * Takes the place of the board's merged count in tests: the set-up, reports and notes a caller
 * hands it are recorded in arrival order, and a report is answered with a verdict the test sets
 * beforehand. One entry is added per recorded call, so sizes taken before and after show how often
 * it was told. Questions about crossings, names and boats get empty answers, and the callbacks
 * given to on_merged and on_station_note are dropped.
 */
#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "board/stations_face.h"

namespace scoreboard_test {

// What the board's merged count was told, and the verdict it gives every report.
class FakeStations final : public board::Stations {
  public:
    void set_stations(std::vector<board::StationSetup> stations) override {
        told.push_back(std::move(stations));
    }
    void set_keyboard_boats(std::array<bool, 13> boats) override { keyboards.push_back(boats); }
    void set_rule(stations::MergeRule rule) override { rules.push_back(rule); }
    stations::MergeRule rule() const override {
        // Before the first set_rule() the rule is any; afterwards it is the last one set.
        return rules.empty() ? stations::MergeRule::any : rules.back();
    }
    board::ReportVerdict report(const stations::StationReport& report) override {
        reports.push_back(report);
        return verdict;
    }
    std::vector<stations::MergedCrossing> crossings(int32_t) const override { return {}; }
    QString station_name(int32_t) const override { return {}; }
    void on_merged(std::function<void(int32_t)>) override {}
    void set_decoder_boats(std::vector<int32_t>) override {}
    // Runs the work at once, inside the call, as there is no journal to wait for.
    void after_journal(std::function<void()> done) override { done(); }
    std::vector<int32_t> boat_stations(int32_t) const override { return {}; }
    void station_note(int32_t station, const QString& text) override {
        notes.push_back({station, text});
    }
    void on_station_note(
        std::function<void(const std::vector<int32_t>&, const QString&)>) override {}

    std::vector<std::vector<board::StationSetup>> told;
    std::vector<std::array<bool, 13>> keyboards;
    std::vector<stations::MergeRule> rules;
    std::vector<stations::StationReport> reports;
    std::vector<std::pair<int32_t, QString>> notes;
    board::ReportVerdict verdict = board::ReportVerdict::taken;
};

}  // namespace scoreboard_test
