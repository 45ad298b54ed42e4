#include "engine/places_thread.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine_fixture.h"

namespace engine {
namespace {

using testing::ten_oclock;

class PlacesWorker : public testing::RaceTest {
  protected:
    platform::QueueDispatcher ui;
    std::mutex shown_mutex;
    std::vector<PlaceTexts> shown;
    std::unique_ptr<TPlaces_Thread> worker =
        platform::create_running<TPlaces_Thread>(race, ui, [this](const PlaceTexts& texts) {
            std::lock_guard lock(shown_mutex);
            shown.push_back(texts);
        });

    void TearDown() override {
        ui.close();
        worker.reset();
    }

    void set_laps(int32_t k, int32_t laps, int32_t last_ms, int32_t best_ms) {
        std::lock_guard lock(race.racers_lock);
        TRacer& r = race.racers[k];
        r.laps = laps;
        r.pass_ms[laps] = last_ms;
        r.prev_pass_ms = last_ms;
        r.last_pass_ms = last_ms;
        r.best_lap_ms = best_ms;
    }

    // One signal and the hand-off of the pass it causes.
    PlaceTexts pass() {
        const std::size_t before = count();
        race.places_event.set();
        EXPECT_TRUE(testing::drain_until(ui, [&] { return count() > before; }));
        std::lock_guard lock(shown_mutex);
        return shown.back();
    }
    std::size_t count() {
        std::lock_guard lock(shown_mutex);
        return shown.size();
    }
};

TEST_F(PlacesWorker, ShowsTheWorkedExampleAfterASignal) {
    arm(5);
    start_at(ten_oclock - 30'000);
    set_laps(1, 3, 36'000'500, 9'800);
    set_laps(2, 4, 36'010'000, 9'500);
    set_laps(3, 3, 36'000'500, 9'500);
    set_laps(4, 3, 36'002'000, 10'100);
    const PlaceTexts texts = pass();
    const PlaceTexts expected{"02", "02", "01", "02", "03", "04", "00", "00",
                              "00", "00", "00", "00", "00", "00", "00", "00"};
    EXPECT_EQ(texts, expected);
}

TEST_F(PlacesWorker, PlacesRankedBeforeAResetAreNotShownAfterIt) {
    arm(2);
    start_at(ten_oclock);
    set_laps(2, 1, ten_oclock + 20'000, 20'000);
    race.places_event.set();
    ASSERT_TRUE(ui.wait_for_request(20'000));
    reset_records(race);  // a restart while the worker waits in its hand-off
    ui.drain();
    EXPECT_EQ(count(), 0u);
    set_laps(1, 1, ten_oclock + 30'000, 30'000);
    const PlaceTexts texts = pass();
    EXPECT_EQ(texts[0], "01");
    EXPECT_EQ(texts[1], "01");
}

TEST_F(PlacesWorker, SignalsOutsideARaceShowNothing) {
    arm(2);
    for (RaceState s : {RaceState::race_aborted, RaceState::preparation_aborted}) {
        race.race_state.store(s);
        race.places_event.set();
        EXPECT_FALSE(ui.wait_for_request(50));
    }
    EXPECT_EQ(count(), 0u);
}

TEST_F(PlacesWorker, PanelsAboveTheCountReadZeroAfterALargerEarlierRace) {
    arm(8);
    start_at(ten_oclock);
    for (int32_t k = 1; k <= 8; ++k) set_laps(k, 2, ten_oclock + 20'000 + k, 10'000 + k);
    const PlaceTexts first = pass();
    EXPECT_EQ(first[7], "07");
    EXPECT_EQ(first[8], "08");

    race.race_state.store(RaceState::race_finished_confirmed);  // the first race ends
    arm(6);
    start_at(ten_oclock + 600'000);
    set_laps(6, 1, ten_oclock + 615'000, 15'000);
    const PlaceTexts second = pass();
    const PlaceTexts expected{"06", "02", "02", "02", "02", "02", "01", "00",
                              "00", "00", "00", "00", "00", "00", "00", "00"};
    EXPECT_EQ(second, expected);
}

}  // namespace
}  // namespace engine
