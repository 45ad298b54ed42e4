#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "board/stations_face.h"
#include "engine/crossing_input.h"
#include "engine/race_data.h"
#include "stations/race_desk.h"

class BoardJournal;

namespace board {

class RaceEvents;
struct RaceEvent;

// The board's count of the merged boats: the race's desk of reports, fed by the stations and by
// the keys of the boats they watch, its changes carried to the records, the journal told of
// every report before its station is. UI thread only.
class StationDesk : public QObject, public Stations, public engine::StationKeys {
  public:
    // `journal` gives the board's journal (null before it exists).
    StationDesk(engine::RaceData& race, RaceEvents& events, std::function<BoardJournal*()> journal);
    ~StationDesk() override;

    void set_stations(std::vector<StationSetup> stations) override;
    void set_keyboard_boats(std::array<bool, 13> boats) override;
    void set_rule(stations::MergeRule rule) override;
    stations::MergeRule rule() const override { return rule_; }
    void set_decoder_boats(std::vector<int32_t> boats) override;
    ReportVerdict report(const stations::StationReport& report) override;
    void after_journal(std::function<void()> done) override;
    std::vector<stations::MergedCrossing> crossings(int32_t boat) const override;
    QString station_name(int32_t id) const override;
    std::vector<int32_t> boat_stations(int32_t boat) const override;
    void on_merged(std::function<void(int32_t)> follower) override;
    void station_note(int32_t station, const QString& text) override;
    void on_station_note(
        std::function<void(const std::vector<int32_t>&, const QString&)> follower) override;

    bool station_key(int32_t racer, int32_t moment_ms) noexcept override;

    // The desk's set-up for a race of `racer_count` boats from the stations given.
    stations::DeskSetup setup_for(int32_t racer_count) const;
    const stations::RaceDesk& desk() const { return desk_; }

  private:
    void follow(const RaceEvent& event);
    void begin_race();
    void restore_race();
    // The live set-up into a race under way: boats that become merged keep what they counted.
    void follow_setup();
    void take_setup(const stations::DeskSetup& setup);
    void journal_setup();
    void apply(int32_t boat, const stations::LapChange& change);
    bool race_on() const;
    int64_t race_time(int32_t moment_ms) const;
    int32_t clock_moment(int64_t race_ms) const;
    void check_journal();

    engine::RaceData& race_;
    std::function<BoardJournal*()> journal_;
    std::vector<StationSetup> stations_;
    std::vector<int32_t> decoder_boats_;
    std::array<bool, 13> keyboard_{};
    stations::MergeRule rule_ = stations::MergeRule::any;
    stations::RaceDesk desk_;
    uint64_t key_sequence_ = 0;
    std::vector<std::function<void(int32_t)>> followers_;
    std::vector<std::function<void(const std::vector<int32_t>&, const QString&)>> note_followers_;
    struct Waiting {
        uint32_t seq_end;
        std::function<void()> done;
    };
    std::deque<Waiting> waiting_;
    QTimer journal_check_;
};

}  // namespace board
