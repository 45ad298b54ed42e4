#include "race_driver.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/corrections.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "engine/race_params.h"
#include "engine/text_forms.h"
#include "platform/core/thread.h"

namespace stress {
namespace {

using engine::RaceState;
using engine::TRacer;
using std::to_string;

constexpr int64_t max_problems_kept = 20;
// A racer stops starting keystrokes at this many laps: with the rest of a
// held key and its closing crossing it stays within the 120 laps the arrays
// hold, so the limit's own rules never mix into the counting checks.
constexpr int32_t lap_budget = 100;
constexpr int32_t typematic_delay_ms = 500;
// Hang guards, not speed limits: far beyond what any healthy run needs.
constexpr auto hang_limit = std::chrono::seconds(60);

bool two_digits(const std::string& text) {
    return text.size() == 2 && std::isdigit(static_cast<unsigned char>(text[0])) &&
           std::isdigit(static_cast<unsigned char>(text[1]));
}

std::string kind_name(engine::CorrectionKind kind) {
    switch (kind) {
        case engine::CorrectionKind::remove_last:
            return "removal";
        case engine::CorrectionKind::restore_removed:
            return "restore";
        case engine::CorrectionKind::move_last:
            return "move";
        case engine::CorrectionKind::remove_at:
            return "removal of a crossing";
        case engine::CorrectionKind::add_at:
            return "added crossing";
        case engine::CorrectionKind::move_at:
            return "move of a crossing";
        case engine::CorrectionKind::undo:
            return "undo";
        case engine::CorrectionKind::redo:
            return "redo";
    }
    return "correction";
}

}  // namespace

RaceDriver::RaceDriver(const StressConfig& config)
    // The test clock starts anywhere in the day, so now and then a race runs
    // across midnight and every time in it is taken modulo a day.
    : config_(config),
      rng_(config.seed),
      clock_(static_cast<int32_t>(rng_() % static_cast<uint32_t>(platform::ms_per_day))) {
    for (int32_t k = 1; k <= racers; ++k) plan_next_press(keys_[k], 0);
    race_->event_sink = config.event_sink;
    // Created running in the program's order, each on the queue this thread serves.
    lap_worker_ = platform::create_running<engine::TUpdate_Thread>(
        *race_, ui_,
        [this](int32_t k, const std::string& laps, const std::string& best,
               const std::string& last) { on_show_racer(k, laps, best, last); });
    clock_worker_ = platform::create_running<engine::TClock_Thread>(
        *race_, ui_,
        [this](const std::string& minutes, const std::string& seconds) {
            on_show_clock(minutes, seconds);
        },
        [this] { on_finish_request(); });
    places_worker_ = platform::create_running<engine::TPlaces_Thread>(
        *race_, ui_, [this](const engine::PlaceTexts& texts) { on_show_places(texts); });
}

RaceDriver::~RaceDriver() {
    // A worker may be waiting in a hand-off: release it before joining.
    ui_.close();
    places_worker_.reset();
    clock_worker_.reset();
    lap_worker_.reset();
}

int32_t RaceDriver::between(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(rng_() % static_cast<uint32_t>(hi - lo + 1));
}

void RaceDriver::fail(std::string what) {
    ++problem_count_;
    if (problem_count_ > max_problems_kept) return;
    problems_.push_back("at +" + to_string(sim_ms_) + " ms: " + std::move(what));
}

TRacer RaceDriver::record(int32_t k) {
    std::lock_guard lock(race_->racers_lock);
    return race_->racers[k];
}

// --- race control -----------------------------------------------------------

void RaceDriver::start_fresh() {
    // As the scoreboard's restart does it: the reset, then the start.
    engine::reset_records(*race_);
    engine::start_race_data(*race_);
    race_start_ms_ = now();
    race_started_at_ = sim_ms_;
    after_finish_ = false;
    racer_show_may_be_stale_ = true;
    for (int32_t k = 1; k <= racers; ++k) {
        ledgers_[k].start_race();
        keys_[k].silent = false;
        corrected_[k] = false;
    }
    history_ = {};
    if (race_->race_start_ms.load() != race_start_ms_) fail("the start moment is not the clock's");
}

void RaceDriver::stop() {
    engine::stop_race_data(*race_);
    stop_ms_ = now();
    if (race_->stop_moment_ms.load() != stop_ms_) fail("the stop moment is not the clock's");
}

void RaceDriver::on_finish_request() {
    const bool due = race_->race_state.load() == RaceState::race_started &&
                     platform::ms_since(race_start_ms_, now()) >= config_.race_duration_ms;
    const bool took = engine::finish_race_data(*race_);
    if (took != due) {
        fail(took ? "finished before its time" : "a due finish did not take effect");
    }
    if (!took) return;
    stop_ms_ = now();
    after_finish_ = true;
    if (race_->stop_moment_ms.load() != stop_ms_) fail("the finish moment is not the clock's");
    // Some racers hold back from here on, so the confirmation closes them.
    for (int32_t k = 1; k <= racers; ++k) keys_[k].silent = between(0, 9) < 4;
}

void RaceDriver::confirm() {
    {
        std::lock_guard lock(race_->racers_lock);
        for (int32_t k = 1; k <= racers; ++k) {
            figures_.counted_at_confirmation += race_->racers[k].uncounted ? 1 : 0;
        }
    }
    engine::confirm_race_data(*race_);
    redisplayed_.fill(false);
    racer_show_may_be_stale_ = true;
    for (int32_t k = 1; k <= racers; ++k) ledgers_[k].close();
    // Before any worker has run again: every crossing taken before the
    // confirmation is a lap now, as the protocol written next needs it.
    std::lock_guard lock(race_->racers_lock);
    for (int32_t k = 1; k <= racers; ++k) {
        if (race_->racers[k].uncounted) fail("racer " + to_string(k) + " still waits");
    }
    check_records_locked("right after the confirmation");
}

// --- the operator -----------------------------------------------------------

void RaceDriver::step(int32_t max_ms) {
    const int32_t d = between(1, max_ms);
    sim_ms_ += d;
    clock_.advance(d);
    const int64_t calls = figures_.register_calls;
    fire_keys();
    // Now and then the operator corrects a crossing, often before the lap
    // worker has counted the latest ones.
    if (engine::takes_corrections(race_->race_state.load()) && between(0, 24) == 0) {
        correct_at_random();
    }
    // An operator is slow next to the lap worker, which mostly counts a
    // crossing before the next key; now and then the test runs on at once,
    // so that crossings meet a worker that has not counted yet.
    if (figures_.register_calls != calls && between(0, 3) != 0) {
        serve_until([this] { return nothing_waits(); }, "counted the crossings");
    } else {
        serve();
    }
}

void RaceDriver::run_for(int64_t ms) {
    const int64_t end = sim_ms_ + ms;
    while (sim_ms_ < end) step(200);
}

void RaceDriver::run_until_finished() {
    const int64_t due = race_started_at_ + config_.race_duration_ms;
    const auto deadline = std::chrono::steady_clock::now() + hang_limit;
    while (race_->race_state.load() == RaceState::race_started) {
        if (sim_ms_ < due) {
            step(200);
            continue;
        }
        // Time is up: the clock worker notices within a poll or two, so the
        // test clock now creeps on, as the real one would meanwhile.
        if (std::chrono::steady_clock::now() > deadline) {
            fail("the race was never finished by time");
            return;
        }
        step(3);
        ui_.wait_for_request(1);
        serve();
    }
}

void RaceDriver::plan_next_press(Key& key, int64_t after) {
    key.next_press_at = after + between(300, 30'000);
}

void RaceDriver::fire_keys() {
    // A different racer first at each step; several may share the millisecond.
    const int32_t first = between(0, racers - 1);
    for (int32_t i = 0; i < racers; ++i) {
        const int32_t k = (first + i) % racers + 1;
        Key& key = keys_[k];
        while (true) {
            if (key.down) {
                // Repeats and the release that fell due are handled now, late
                // and in one millisecond, as a busy UI thread would.
                const bool releasing = key.release_at <= key.next_repeat_at;
                if ((releasing ? key.release_at : key.next_repeat_at) > sim_ms_) break;
                press(k);
                if (releasing) {
                    key.down = false;
                    plan_next_press(key, sim_ms_);
                } else {
                    key.next_repeat_at += key.repeat_every;
                }
                continue;
            }
            if (key.next_press_at > sim_ms_) break;
            if ((after_finish_ && key.silent) || record(k).laps >= lap_budget) {
                plan_next_press(key, sim_ms_);
                break;
            }
            press(k);
            key.down = true;
            const bool held = between(0, 4) == 0;
            const int32_t longest_hold = config_.min_lap_ms > 0 ? 12'000 : 1'500;
            key.release_at = sim_ms_ + (held ? between(520, longest_hold) : between(15, 250));
            key.next_repeat_at = sim_ms_ + typematic_delay_ms;
            key.repeat_every = between(33, 120);
        }
    }
}

void RaceDriver::press(int32_t k) {
    const TRacer before = record(k);
    const RaceState state = race_->race_state.load();
    const bool closing = state == RaceState::race_stopped || state == RaceState::race_finished;
    const int32_t t = now();
    engine::register_pass(*race_, k);
    const TRacer after = record(k);

    RacerLedger& ledger = ledgers_[k];
    const std::size_t taken = ledger.accepted().size();
    const int32_t ambiguous = ledger.ambiguous();
    if (auto problem = ledger.observe(before, after, t, config_.min_lap_ms, closing, stop_ms_)) {
        fail("racer " + to_string(k) + ": " + *problem);
    }
    ++figures_.register_calls;
    figures_.accepted += static_cast<int64_t>(ledger.accepted().size() - taken);
    figures_.ambiguous += ledger.ambiguous() - ambiguous;
}

void RaceDriver::correct_at_random() {
    using engine::CorrectionKind;
    const int32_t k = between(1, racers);
    int32_t j = between(1, racers - 1);
    if (j >= k) ++j;
    const auto kind = static_cast<CorrectionKind>(between(0, config_.every_correction ? 7 : 2));
    const bool in_history = kind == CorrectionKind::undo || kind == CorrectionKind::redo;
    const bool move = kind == CorrectionKind::move_last || kind == CorrectionKind::move_at;
    RacerTable before;
    {
        std::lock_guard lock(race_->racers_lock);
        before = race_->racers;
    }
    // The racers it may touch: for an undo or a redo, those of the correction it concerns.
    std::array<int32_t, 2> touched{k, move ? j : 0};
    if (in_history) {
        const bool undo = kind == CorrectionKind::undo;
        const bool any = undo ? history_.done > 0 : history_.done < history_.steps.size();
        touched = {0, 0};
        if (any) {
            const ListStep& step = history_.steps[undo ? history_.done - 1 : history_.done];
            touched = {step.racer, step.to_racer};
        }
    }
    // Far below the arrays' end, where a closing crossing always has its place.
    if (before[k].laps >= lap_budget || before[j].laps >= lap_budget) return;
    for (const int32_t r : touched) {
        if (r != 0 && before[r].laps >= lap_budget) return;
    }
    const int32_t start = race_start_ms_;
    // The lap worker may count a waiting crossing from here on; the lists stay the same.
    RacerLists lists;
    for (int32_t r = 1; r <= racers; ++r) lists[r] = crossing_list(before[r], start);
    for (const int32_t r : {k, j, touched[0], touched[1]}) {
        if (r == 0) continue;
        if (auto problem = ledger_problem(ledgers_[r].accepted(), before[r])) {
            fail("before a correction, racer " + to_string(r) + ": " + *problem);
        }
    }

    const engine::CorrectionOptions options = engine::correction_options(*race_, k);
    const CrossingList& from_list = lists[k];
    const bool can_remove = !from_list.after_start.empty();
    const bool can_move = can_remove && list_can_receive(lists[j], from_list.after_start.back());
    if (!options.open || options.can_remove != can_remove ||
        options.can_restore != list_can_restore(from_list, start) ||
        options.can_move_to[j] != can_move || options.can_move_to[k] ||
        options.can_undo != (history_.done > 0) ||
        options.can_redo != (history_.done < history_.steps.size())) {
        fail("racer " + to_string(k) + "'s menu does not match its crossings");
    }

    ++figures_.corrections;
    figures_.corrections_counted += (before[k].uncounted || before[j].uncounted) ? 1 : 0;
    engine::Correction correction;
    correction.kind = kind;
    correction.racer = in_history ? 0 : k;
    correction.to_racer = move ? j : 0;
    correction.seen_last_pass_ms = options.last_pass_ms;
    const auto size = static_cast<int32_t>(from_list.after_start.size());
    const int32_t now_after_start = platform::ms_since(start, now());
    if (kind == CorrectionKind::remove_at || kind == CorrectionKind::move_at) {
        correction.lap = between(1, std::max(size, 1));
        if (size > 0) {
            correction.moment_ms = static_cast<int32_t>(
                (static_cast<int64_t>(start) + from_list.after_start[correction.lap - 1]) %
                platform::ms_per_day);
        }
    }
    if (kind == CorrectionKind::add_at) {
        // Mostly a moment the racer may take, now and then one it must refuse:
        // another's crossing, the start, or later than the clock.
        int32_t at = between(1, std::max(now_after_start, 1));
        const int32_t choice = between(0, 9);
        if (choice == 0 && !lists[j].after_start.empty()) at = lists[j].after_start.back();
        if (choice == 1) at = 0;
        if (choice == 2) at = now_after_start + between(1, 1'000);
        correction.moment_ms =
            static_cast<int32_t>((static_cast<int64_t>(start) + at) % platform::ms_per_day);
    }
    const RaceState state = race_->race_state.load();
    ListFrame frame;
    frame.racer_count = racers;
    frame.race_start_ms = start;
    frame.stopped = state == RaceState::race_stopped || state == RaceState::race_finished;
    frame.stop_after_start = platform::ms_since(start, stop_ms_);
    frame.now_after_start = now_after_start;

    const engine::CorrectionReport report = engine::try_correction(*race_, correction);
    const ListOutcome expected = list_correct(lists, history_, correction, frame);
    figures_.corrections_applied += report.applied() ? 1 : 0;
    if (report.result != expected.result || report.other_racer != expected.other) {
        fail("the " + kind_name(kind) + " of racer " + to_string(k) + " gave result " +
             to_string(static_cast<int>(report.result)) + " naming " +
             to_string(report.other_racer) + ", wanted " +
             to_string(static_cast<int>(expected.result)) + " naming " + to_string(expected.other));
    }
    // A hand-off composed before the correction may show the old record once.
    racer_show_may_be_stale_ = true;
    std::lock_guard lock(race_->racers_lock);
    // The racers it counted a waiting crossing of, and those it changed.
    std::vector<int32_t> judged;
    if (in_history) {
        for (const int32_t r : {expected.racer, expected.to_racer}) {
            if (r != 0) judged.push_back(r);
        }
    } else {
        judged.push_back(k);
        if (move) judged.push_back(j);
    }
    for (const int32_t r : judged) {
        TRacer want = record_of(lists[r], start);
        const TRacer& got = race_->racers[r];
        want.pending = got.pending;
        if (auto difference = record_difference(got, want)) {
            fail("after the " + kind_name(kind) + " of racer " + to_string(k) + ", racer " +
                 to_string(r) + ": " + *difference);
        }
        ledgers_[r].take_over(got);
        corrected_[r] = true;
    }
}

// --- the UI side ------------------------------------------------------------

void RaceDriver::serve() {
    ui_.drain();
}

template <class Done>
void RaceDriver::serve_until(Done done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + hang_limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            fail(std::string("never ") + what);
            return;
        }
        ui_.wait_for_request(2);
        serve();
    }
}

bool RaceDriver::nothing_waits() {
    std::lock_guard lock(race_->racers_lock);
    return std::none_of(race_->racers.begin(), race_->racers.end(),
                        [](const TRacer& r) { return r.uncounted; });
}

void RaceDriver::settle(const char* what) {
    serve_until([this] { return nothing_waits(); }, "counted every crossing");
    check_ledgers(what);
}

void RaceDriver::settle_confirmed() {
    serve_until(
        [this] {
            return std::all_of(redisplayed_.begin() + 1, redisplayed_.end(),
                               [](bool shown) { return shown; });
        },
        "showed every racer once more after the confirmation");
    engine::PlaceTexts expected = shown_places_;
    engine::apply_standings(engine::standings_pass(engine::standings_snapshot(*race_)), racers,
                            expected);
    serve_until([&] { return shown_places_ == expected; }, "showed the confirmed places");
    // Hand-offs still under way must not take the final places back.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < end) {
        ui_.wait_for_request(2);
        serve();
    }
    if (shown_places_ != expected) fail("a later ShowPlaces replaced the confirmed places");
    check_ledgers("at the end");
}

void RaceDriver::check_records_locked(const char* when) {
    for (int32_t k = 1; k <= racers; ++k) {
        const TRacer& r = race_->racers[k];
        auto problem = record_problem(r, race_start_ms_, config_.min_lap_ms, corrected_[k]);
        if (!problem) problem = ledgers_[k].state_problem(r);
        if (problem) fail(std::string(when) + ", racer " + to_string(k) + ": " + *problem);
    }
    for (int32_t k = racers + 1; k <= engine::racer_slots; ++k) {
        if (!(race_->racers[k] == TRacer{})) {
            fail(std::string(when) + ": racer " + to_string(k) + " left its reset values");
        }
    }
}

void RaceDriver::check_ledgers(const char* when) {
    std::lock_guard lock(race_->racers_lock);
    check_records_locked(when);
    for (int32_t k = 1; k <= racers; ++k) {
        const TRacer& r = race_->racers[k];
        figures_.merged +=
            static_cast<int64_t>(ledgers_[k].accepted().size()) - r.laps - (r.uncounted ? 1 : 0);
        if (auto problem = ledger_problem(ledgers_[k].accepted(), r)) {
            fail(std::string(when) + ", racer " + to_string(k) + ": " + *problem);
        }
    }
}

void RaceDriver::on_show_racer(int32_t k, const std::string& laps, const std::string& best,
                               const std::string& last) {
    ++figures_.racer_shows;
    const bool may_be_stale = std::exchange(racer_show_may_be_stale_, false);
    if (k < 1 || k > racers) {
        fail("ShowRacer for racer " + to_string(k));
        return;
    }
    // The worker waits in the hand-off and holds no lock, so this is a
    // moment when it is inside no record.
    std::lock_guard lock(race_->racers_lock);
    check_records_locked("in ShowRacer");
    const TRacer& r = race_->racers[k];
    const bool confirmed = race_->race_state.load() == RaceState::race_finished_confirmed;
    // Only the lap worker clears pending, and not while it waits here.
    if (confirmed && !r.pending) redisplayed_[k] = true;
    if (may_be_stale) return;
    const int32_t last_ms = confirmed ? r.finish_ms : (r.laps > 0 ? r.lap_ms[r.laps] : 0);
    const std::string want_laps = engine::lap_count_text(r.laps);
    const std::string want_best = engine::lap_time_text(r.best_lap_ms);
    const std::string want_last = engine::lap_time_text(last_ms);
    if (laps != want_laps || best != want_best || last != want_last) {
        fail("ShowRacer " + to_string(k) + " showed " + laps + " " + best + " " + last +
             ", the record says " + want_laps + " " + want_best + " " + want_last);
    }
}

void RaceDriver::on_show_places(const engine::PlaceTexts& texts) {
    ++figures_.place_shows;
    shown_places_ = texts;
    const auto number = [](const std::string& text) { return std::stoi(text); };
    if (!two_digits(texts[0]) || number(texts[0]) > racers) {
        fail("fastest racer shown as '" + texts[0] + "'");
    }
    // Dense places: every place from 1 to the last one shown is held.
    std::array<bool, racers + 1> held{};
    int32_t worst = 0;
    for (int32_t k = 1; k <= racers; ++k) {
        if (!two_digits(texts[k]) || number(texts[k]) < 1 || number(texts[k]) > racers) {
            fail("racer " + to_string(k) + "'s place shown as '" + texts[k] + "'");
            return;
        }
        held[number(texts[k])] = true;
        worst = std::max(worst, number(texts[k]));
    }
    for (int32_t p = 1; p <= worst; ++p) {
        if (!held[p]) fail("places skip " + to_string(p));
    }
    for (int32_t k = racers + 1; k <= engine::racer_slots; ++k) {
        if (texts[k] != "00") fail("a place shown for racer " + to_string(k));
    }
}

void RaceDriver::on_show_clock(const std::string& minutes, const std::string& seconds) {
    ++figures_.clock_shows;
    const int32_t minutes_in_race = config_.race_duration_ms / 60'000;
    if (!two_digits(minutes) || std::stoi(minutes) >= minutes_in_race || !two_digits(seconds) ||
        std::stoi(seconds) > 59) {
        fail("the clock showed " + minutes + ":" + seconds);
    }
}

uint32_t stress_seed(uint32_t fixed) {
    const char* text = std::getenv("ECOBOARD_STRESS_SEED");
    if (text == nullptr || *text == '\0') return fixed;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
}

int32_t stress_rounds(int32_t usual) {
    if (const char* text = std::getenv("ECOBOARD_STRESS_ROUNDS"); text != nullptr && *text) {
        return std::max(1, std::atoi(text));
    }
#if defined(__SANITIZE_THREAD__)
    return std::max(1, usual / 10);
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return std::max(1, usual / 10);
#endif
#endif
    return usual;
}

std::string problem_report(const RaceDriver& driver) {
    std::string report = to_string(driver.problem_count()) + " problems";
    for (const std::string& problem : driver.problems()) report += "\n  " + problem;
    return report;
}

// --- the scenario -----------------------------------------------------------

void RaceDriver::run() {
    engine::RaceSettings settings;
    settings.racer_count = racers;
    settings.min_lap_ms = config_.min_lap_ms;
    settings.race_duration_ms = config_.race_duration_ms;
    settings.event_datetime = {2024, 6, 1, 10, 30, 0};
    // The texts of the dialog's rows, as a journal must hold them; the class's own duration
    // where one has it.
    settings.class_token = engine::class_table[4].token;
    settings.class_text = engine::class_table[4].item;
    for (const engine::ClassEntry& e : engine::class_table) {
        if (e.race_duration_ms != config_.race_duration_ms) continue;
        settings.class_token = e.token;
        settings.class_text = e.item;
    }
    settings.heat_token = engine::heat_table[0].token;
    settings.heat_text = engine::heat_table[0].item;
    settings.group_token = engine::group_table[0].token;
    settings.group_text = engine::group_table[0].item;
    engine::arm_race(*race_, settings);

    // A stop, closing crossings, then a restart once everything is counted.
    start_fresh();
    run_for(between(40'000, 120'000));
    stop();
    run_for(between(3'000, 30'000));
    settle("before the first restart");

    // A stop and a restart while crossings may still wait for the lap worker.
    start_fresh();
    run_for(between(20'000, 90'000));
    stop();
    run_for(between(0, 5'000));
    start_fresh();

    // The whole race, finished by the clock worker, then the closing crossings.
    run_until_finished();
    run_for(between(10'000, 60'000));

    // Crossings right before the confirmation, with no hand-off served in between.
    step(1);
    const int32_t first = between(0, racers - 1);
    for (int32_t i = 0; i < racers; ++i) {
        const int32_t k = (first + i) % racers + 1;
        if (between(0, 2) == 0) continue;  // closed by the confirmation, finish_ms 0
        press(k);
        if (between(0, 1) == 0) press(k);
    }
    confirm();
    settle_confirmed();
}

}  // namespace stress
