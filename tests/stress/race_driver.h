#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "correction_model.h"
#include "crossing_ledger.h"
#include "engine/clock_thread.h"
#include "engine/places_thread.h"
#include "engine/race_data.h"
#include "engine/standings.h"
#include "engine/update_thread.h"
#include "platform/core/clock.h"
#include "platform/core/dispatch.h"

namespace stress {

struct StressConfig {
    uint32_t seed = 1;
    int32_t min_lap_ms = 5'000;
    int32_t race_duration_ms = 1'080'000;
    engine::RaceEventSink* event_sink = nullptr;  // given every event of the race, if set
    // Every kind of correction, or only those of a racer's last crossing (all a version 1 journal
    // can keep).
    bool every_correction = true;
};

struct StressFigures {
    int64_t register_calls = 0;
    int64_t accepted = 0;
    int64_t ambiguous = 0;  // calls whose fate hung on the lap worker
    int64_t racer_shows = 0;
    int64_t place_shows = 0;
    int64_t clock_shows = 0;
    int64_t counted_at_confirmation = 0;  // crossings still waiting when the finish was confirmed
    int64_t merged =
        0;  // accepted crossings that ended up inside a later one's lap (checked races)
    int64_t corrections = 0;          // operator's corrections tried
    int64_t corrections_applied = 0;  // of those, the ones that changed a record
    int64_t corrections_counted = 0;  // corrections that first counted a waiting crossing
};

// An operator and a UI thread against the three real workers: keys pressed
// and held on a test clock, stops and restarts, the finish by time, closing
// crossings and a confirmation that races the crossings just before it. Every
// display hand-off is judged against the records and the model as it runs.
class RaceDriver {
  public:
    explicit RaceDriver(const StressConfig& config);
    ~RaceDriver();
    RaceDriver(const RaceDriver&) = delete;
    RaceDriver& operator=(const RaceDriver&) = delete;

    // The whole scenario; afterwards the race is confirmed and the workers are idle.
    void run();

    // Everything found wrong, the first few in full.
    const std::vector<std::string>& problems() const { return problems_; }
    int64_t problem_count() const { return problem_count_; }
    const StressFigures& figures() const { return figures_; }

    engine::RaceData& race() { return *race_; }
    // The sixteen texts of the latest ShowPlaces.
    const engine::PlaceTexts& shown_places() const { return shown_places_; }

    static constexpr int32_t racers = engine::keyed_racers;

  private:
    struct Key {
        bool down = false;
        int64_t next_press_at = 0;
        int64_t release_at = 0;
        int64_t next_repeat_at = 0;
        int32_t repeat_every = 0;
        bool silent = false;  // holds back after the finish, so the confirmation closes it
    };

    int32_t between(int32_t lo, int32_t hi);
    int32_t now() const { return clock_.now(); }
    void fail(std::string what);

    // Race control as the scoreboard's transitions do it, and the model with it.
    void start_fresh();
    void stop();
    void on_finish_request();
    void confirm();

    // The operator's clock and fingers.
    void step(int32_t max_ms);
    void run_for(int64_t ms);
    void run_until_finished();
    void fire_keys();
    void press(int32_t k);
    void plan_next_press(Key& key, int64_t after);
    // An operator's correction of a random racer, judged against the lists
    // of crossings the records stood for just before it.
    void correct_at_random();

    // Serving the UI side.
    void serve();
    template <class Done>
    void serve_until(Done done, const char* what);
    bool nothing_waits();
    void settle(const char* what);
    void settle_confirmed();

    // Judging.
    void on_show_racer(int32_t k, const std::string& laps, const std::string& best,
                       const std::string& last);
    void on_show_places(const engine::PlaceTexts& texts);
    void on_show_clock(const std::string& minutes, const std::string& seconds);
    void check_records_locked(const char* when);
    void check_ledgers(const char* when);
    engine::TRacer record(int32_t k);

    StressConfig config_;
    std::mt19937 rng_;
    platform::ManualClock clock_;
    std::unique_ptr<engine::RaceData> race_ = std::make_unique<engine::RaceData>();
    platform::QueueDispatcher ui_;

    int64_t sim_ms_ = 0;  // time the test has let pass since its start
    int64_t race_started_at_ = 0;
    int32_t race_start_ms_ = 0;
    int32_t stop_ms_ = 0;
    bool after_finish_ = false;
    std::array<Key, racers + 1> keys_{};
    std::array<RacerLedger, racers + 1> ledgers_{};
    std::array<bool, racers + 1> redisplayed_{};
    std::array<bool, racers + 1> corrected_{};  // in this race, so laps may be below the minimum
    ListHistory history_;                       // the race's corrections, as the model made them

    // A hand-off composed before a reset or the confirmation may still show
    // the old record once; the worker blocks on it, so only one can.
    bool racer_show_may_be_stale_ = false;
    engine::PlaceTexts shown_places_{};

    std::vector<std::string> problems_;
    int64_t problem_count_ = 0;
    StressFigures figures_;

    std::unique_ptr<engine::TUpdate_Thread> lap_worker_;
    std::unique_ptr<engine::TClock_Thread> clock_worker_;
    std::unique_ptr<engine::TPlaces_Thread> places_worker_;
};

// The seed of a run: ECOBOARD_STRESS_SEED when set (to replay or explore),
// otherwise the fixed one given.
uint32_t stress_seed(uint32_t fixed);

// How many races a test runs, each with the next seed: ECOBOARD_STRESS_ROUNDS
// when set (for a longer soak), otherwise `usual`, a tenth of it under
// ThreadSanitizer, which is about ten times slower.
int32_t stress_rounds(int32_t usual);

// The problems of a run, one a line, for a failure message.
std::string problem_report(const RaceDriver& driver);

}  // namespace stress
