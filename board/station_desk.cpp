/*
 * Counts the laps of boats that stations watch by merging the reports of all their stations and
 * carrying each resulting change into the race's records. Race events start, refill or leave the
 * merge; a report, or a key turned into one, is checked, journalled, merged, applied and then told
 * to the followers. The desk works in milliseconds since the race's start, while the records, the
 * journal and the callers use the time of day, so moments are converted at that border. The engine
 * learns from a bit mask in the race data which boats are merged.
 */
#include "board/station_desk.h"

#include <algorithm>

#include "board/race_events.h"
#include "board/race_journal.h"
#include "engine/station_input.h"
#include "journal/journal_record.h"
#include "platform/core/clock.h"

namespace board {
namespace {

// The desk has room for desk_boats boats, so a larger racer count is cut to that.
bool in_race(int32_t boat, const engine::RaceData& race) {
    return boat >= 1 && boat <= std::min(race.racer_count.load(), stations::desk_boats);
}

// restore_race compares the restored rule with the word "majority", so the spelling here and there
// must stay the same.
const char* rule_name(stations::MergeRule rule) {
    switch (rule) {
        case stations::MergeRule::any:
            return "any";
        case stations::MergeRule::majority:
            return "majority";
    }
    return "any";
}

}  // namespace

StationDesk::StationDesk(engine::RaceData& race, RaceEvents& events,
                         std::function<BoardJournal*()> journal)
    : race_(race), journal_(std::move(journal)) {
    // Until told otherwise the keyboard is a station of every boat. Boats are numbered from 1, so
    // entry 0 stays off.
    keyboard_.fill(true);
    keyboard_[0] = false;
    events.subscribe([this](const RaceEvent& e) { follow(e); });
    journal_check_.setInterval(10);
    connect(&journal_check_, &QTimer::timeout, this, &StationDesk::check_journal);
    engine::bind_station_keys(this);
}

// Unbinding the keys leaves the engine no pointer to a desk that is gone, and the cleared mask
// leaves no boat marked as merged.
StationDesk::~StationDesk() {
    engine::bind_station_keys(nullptr);
    race_.merged_boats.store(0);
}

// Lists for each racing boat the keyboard, then the stations in their given order, then the
// decoder. With the keyboard on, boat 3 also watched by station 2 gets {0, 2}; boat 4 with no
// other station starts as {0} and ends empty. Boats above the racer count stay empty.
stations::DeskSetup StationDesk::setup_for(int32_t racer_count) const {
    stations::DeskSetup setup;
    setup.rule = rule_;
    const int32_t n = std::clamp(racer_count, 0, stations::desk_boats);
    for (int32_t k = 1; k <= n; ++k) {
        auto& watching = setup.boat_stations[static_cast<std::size_t>(k)];
        if (keyboard_[static_cast<std::size_t>(k)]) watching.push_back(stations::keyboard_station);
        for (const StationSetup& s : stations_) {
            if (std::find(s.boats.begin(), s.boats.end(), k) != s.boats.end()) {
                watching.push_back(s.id);
            }
        }
        if (std::find(decoder_boats_.begin(), decoder_boats_.end(), k) != decoder_boats_.end()) {
            watching.push_back(decoder_station);
        }
        // Only the keyboard: the key counts the boat as it always did.
        if (!setup.merged(k)) watching.clear();
    }
    return setup;
}

void StationDesk::set_stations(std::vector<StationSetup> stations) {
    stations_ = std::move(stations);
    follow_setup();
}

void StationDesk::set_keyboard_boats(std::array<bool, 13> boats) {
    keyboard_ = boats;
    follow_setup();
}

void StationDesk::set_rule(stations::MergeRule rule) {
    rule_ = rule;
    follow_setup();
}

void StationDesk::set_decoder_boats(std::vector<int32_t> boats) {
    decoder_boats_ = std::move(boats);
    follow_setup();
}

// Reports count in just those states in which the engine takes corrections, so a stopped race
// still accepts them.
bool StationDesk::race_on() const {
    return engine::takes_corrections(race_.race_state.load());
}

// Moments are times of day that wrap at midnight, so a difference of more than half a day is read
// as a moment before the start. A moment 500 ms before it comes out as 86399500 and is returned as
// -500.
int64_t StationDesk::race_time(int32_t moment_ms) const {
    const int32_t d = platform::ms_since(race_.race_start_ms.load(), moment_ms);
    return d > platform::ms_per_day / 2 ? int64_t{d} - platform::ms_per_day : d;
}

// The way back from race_time. A start at 86399000 plus 2500 gives 86401500, which wraps to 1500
// after midnight. The remainder of a negative sum is negative in C++, hence the added day.
int32_t StationDesk::clock_moment(int64_t race_ms) const {
    const int64_t m = (race_.race_start_ms.load() + race_ms) % platform::ms_per_day;
    return static_cast<int32_t>(m < 0 ? m + platform::ms_per_day : m);
}

// Swaps the desk's set-up and carries what that changes in the laps into the records. Bit k of the
// mask stands for boat k, so boats 1 and 3 merged give 10. The mask is stored before the changes
// are applied.
void StationDesk::take_setup(const stations::DeskSetup& setup) {
    const auto changes = desk_.set_setup(setup);
    uint32_t mask = 0;
    for (int32_t k = 1; k <= stations::desk_boats; ++k) {
        if (setup.merged(k)) mask |= uint32_t{1} << k;
    }
    race_.merged_boats.store(mask);
    for (int32_t k = 1; k <= stations::desk_boats; ++k) {
        if (!changes[static_cast<std::size_t>(k)].empty())
            apply(k, changes[static_cast<std::size_t>(k)]);
    }
}

void StationDesk::follow_setup() {
    const engine::RaceState state = race_.race_state.load();
    const int32_t n = race_.racer_count.load();
    const stations::DeskSetup setup = setup_for(n);
    // An equal set-up stops here, so setting the same stations twice neither touches the records
    // nor adds to the journal.
    if (setup == desk_.setup()) return;
    if (!race_on()) {
        // Armed or idle: the next start takes it from nothing.
        if (state != engine::RaceState::race_finished_confirmed) take_setup(setup);
        return;
    }
    // A copy, because take_setup replaces the desk's set-up and the loop below needs the old one
    // to find the boats that have just become merged.
    const stations::DeskSetup before = desk_.setup();
    take_setup(setup);
    // A boat that a station watches from now on keeps the crossings its key counted.
    for (int32_t k = 1; k <= stations::desk_boats && k <= n; ++k) {
        if (before.merged(k) || !setup.merged(k)) continue;
        std::vector<int64_t> counted;
        {
            // The lock covers only the copying of the passes; journalling and seeding run after it
            // is released. Passes are numbered from 1.
            std::lock_guard lock(race_.racers_lock);
            const engine::TRacer& r = race_.racers[k];
            for (int32_t i = 1; i <= r.laps; ++i) counted.push_back(race_time(r.pass_ms[i]));
        }
        // Each earlier crossing is journalled under a station number of its own, with sequence 1,
        // 2, 3 and so on, so that restore_race can tell it from a key's report and seed it again.
        for (std::size_t i = 0; i < counted.size(); ++i) {
            engine::journal_station_report(race_, stations::counted_before_station, k,
                                           clock_moment(counted[i]), 0,
                                           static_cast<int64_t>(i + 1));
        }
        desk_.seed(k, counted);
    }
    journal_setup();
}

void StationDesk::journal_setup() {
    BoardJournal* journal = journal_ ? journal_() : nullptr;
    if (journal == nullptr) return;
    journal::Record r;
    r.kind = journal::RecordKind::stations;
    r.outcome = rule_name(desk_.setup().rule);
    r.setup = stations::setup_text(desk_.setup());
    journal->writer().post_record(std::move(r));
}

// Empties the count for a new race and numbers the keys from 1 again. With no boat merged no
// set-up is journalled.
void StationDesk::begin_race() {
    desk_.start(race_.min_lap_ms.load());
    key_sequence_ = 0;
    take_setup(setup_for(race_.racer_count.load()));
    if (race_.merged_boats.load() != 0) journal_setup();
}

// Rebuilds the merge from the journal after the records are back. The lap changes that set_setup
// and add return are dropped here on purpose: applying them, as take_setup and report do, would
// change records that already hold these laps.
void StationDesk::restore_race() {
    BoardJournal* journal = journal_ ? journal_() : nullptr;
    const journal::RaceImage* image = journal != nullptr ? journal->restored_image() : nullptr;
    desk_.start(race_.min_lap_ms.load());
    // The live set-up serves only when the journal holds none or its text cannot be read.
    stations::DeskSetup setup = setup_for(race_.racer_count.load());
    if (image != nullptr && image->has_stations) {
        const auto rule = image->stations_rule == "majority" ? stations::MergeRule::majority
                                                             : stations::MergeRule::any;
        if (auto kept = stations::setup_from_text(image->stations_setup, rule)) setup = *kept;
    }
    // The merge rebuilt as it stood; the records came back from the journal as they were.
    desk_.set_setup(setup);
    uint32_t mask = 0;
    for (int32_t k = 1; k <= stations::desk_boats; ++k) {
        if (setup.merged(k)) mask |= uint32_t{1} << k;
    }
    race_.merged_boats.store(mask);
    if (image == nullptr) return;
    for (const journal::StationRecord& r : image->reports) {
        // New keys go on from the highest number restored: after key reports 1 to 7 the next one
        // is 8.
        if (r.station == stations::keyboard_station) {
            key_sequence_ = std::max<uint64_t>(key_sequence_, static_cast<uint64_t>(r.sequence));
        }
        stations::StationReport report{r.station, r.racer, race_time(r.moment_ms), r.uncertainty_ms,
                                       static_cast<uint64_t>(r.sequence)};
        if (r.station == stations::counted_before_station) {
            desk_.seed(r.racer, {report.moment_ms});
        } else {
            desk_.add(report);
        }
    }
}

// Arming prepares the desk without journalling; the start does it again with the racer count and
// shortest lap of that moment.
void StationDesk::follow(const RaceEvent& event) {
    switch (event.kind) {
        case RaceEventKind::armed:
            desk_.start(race_.min_lap_ms.load());
            take_setup(setup_for(race_.racer_count.load()));
            break;
        case RaceEventKind::started:
        case RaceEventKind::restarted:
            begin_race();
            break;
        case RaceEventKind::restored:
            restore_race();
            break;
        case RaceEventKind::racer_shown:
        case RaceEventKind::places_shown:
        case RaceEventKind::clock_shown:
        case RaceEventKind::stopped:
        case RaceEventKind::cancelled:
        case RaceEventKind::finished:
        case RaceEventKind::confirmed:
        case RaceEventKind::corrected:
            break;
    }
}

// Each refusal returns before the journal, the desk or the records are touched. A report that
// passes is journalled first and merged after.
ReportVerdict StationDesk::report(const stations::StationReport& report) {
    const bool known = report.station == stations::keyboard_station ||
                       report.station == decoder_station ||
                       std::any_of(stations_.begin(), stations_.end(),
                                   [&](const StationSetup& s) { return s.id == report.station; });
    if (!known) return ReportVerdict::unknown_station;
    if (!race_on()) return ReportVerdict::not_running;
    if (!in_race(report.boat, race_)) return ReportVerdict::not_in_race;
    if (!desk_.setup().watches(report.station, report.boat)) return ReportVerdict::not_watched;
    // Brings any moment into one day, negative ones too: -300 becomes 86399700.
    int32_t moment = static_cast<int32_t>(
        ((report.moment_ms % platform::ms_per_day) + platform::ms_per_day) % platform::ms_per_day);
    int64_t at = race_time(moment);
    // A moment exactly at the start is refused as well.
    if (at <= 0) return ReportVerdict::before_start;
    const int32_t now = platform::now_ms();
    // Beyond the grain the station's carry allowed, and the race clock's own millisecond.
    if (at > race_time(now) + report.uncertainty_ms + stations::clock_grain_ms + 1) {
        return ReportVerdict::in_future;
    }
    // Ahead of the clock within its uncertainty: now, as the records would take it, so that the
    // merge and the records name the crossing by one moment.
    if (at > race_time(now)) {
        moment = now;
        at = race_time(now);
    }
    {
        std::lock_guard lock(race_.racers_lock);
        const engine::TRacer& r = race_.racers[report.boat];
        // Later than the boat's closing crossing by more than one crossing's reports can lie apart.
        if (r.closed && at > race_time(r.last_pass_ms) + desk_.window_ms()) {
            return ReportVerdict::boat_closed;
        }
    }
    engine::journal_station_report(race_, report.station, report.boat, moment,
                                   report.uncertainty_ms, static_cast<int64_t>(report.sequence));
    // The desk gets a copy whose moment is race time; the caller's report keeps its own.
    stations::StationReport kept = report;
    kept.moment_ms = at;
    apply(report.boat, desk_.add(kept));
    for (const auto& f : followers_) f(report.boat);
    return ReportVerdict::taken;
}

// Makes a key press a report of the keyboard; false means the key was not taken here. The number
// is used up before the checks, so refused keys leave gaps in the sequence.
bool StationDesk::station_key(int32_t racer, int32_t moment_ms) noexcept {
    if (!desk_.setup().watches(stations::keyboard_station, racer)) return false;
    stations::StationReport r;
    r.station = stations::keyboard_station;
    r.boat = racer;
    r.moment_ms = moment_ms;
    r.sequence = ++key_sequence_;
    try {
        return report(r) == ReportVerdict::taken;
    } catch (...) {
        // Out of memory on the key path: the key is lost, the program is not.
        return false;
    }
}

// Turns the laps to take out and to put in back into times of day, the form the records use.
void StationDesk::apply(int32_t boat, const stations::LapChange& change) {
    if (change.empty()) return;
    std::vector<int32_t> taken, put;
    for (const int64_t m : change.taken) taken.push_back(clock_moment(m));
    for (const int64_t m : change.put) put.push_back(clock_moment(m));
    engine::apply_lap_change(race_, boat, taken, put, static_cast<int32_t>(desk_.window_ms()));
}

// Notes how far the race's events have got and waits for the journal to reach that point. `done`
// may run before this returns; the timer starts only if something is still waiting.
void StationDesk::after_journal(std::function<void()> done) {
    waiting_.push_back({race_.event_seq.load(), std::move(done)});
    check_journal();
    if (!waiting_.empty() && !journal_check_.isActive()) journal_check_.start();
}

// The wait has a timeout of 0, so it asks without holding up the UI thread. Entries run in the
// order they came, and the first unhandled one stops the loop. With no journal there is nothing to
// wait for and all of them run.
void StationDesk::check_journal() {
    BoardJournal* journal = journal_ ? journal_() : nullptr;
    while (!waiting_.empty()) {
        if (journal != nullptr && !journal->writer().wait_handled(waiting_.front().seq_end, 0)) {
            break;
        }
        // Taken off the queue before it runs, because `done` may call after_journal and so enter
        // this loop again.
        auto done = std::move(waiting_.front().done);
        waiting_.pop_front();
        if (done) done();
    }
    if (waiting_.empty()) journal_check_.stop();
}

std::vector<stations::MergedCrossing> StationDesk::crossings(int32_t boat) const {
    std::vector<stations::MergedCrossing> out = desk_.crossings(boat);
    for (stations::MergedCrossing& c : out) c.moment_ms = clock_moment(c.moment_ms);
    return out;
}

// The fixed numbers come first, then the current stations. A number no longer in the set-up still
// gets a name, such as "станция 7".
QString StationDesk::station_name(int32_t id) const {
    if (id == stations::keyboard_station) return QStringLiteral("клавиатура");
    if (id == stations::counted_before_station) return QStringLiteral("клавиатура до станций");
    if (id == decoder_station) return QStringLiteral("декодер");
    for (const StationSetup& s : stations_) {
        if (s.id == id) return s.name;
    }
    return QStringLiteral("станция %1").arg(id);
}

std::vector<int32_t> StationDesk::boat_stations(int32_t boat) const {
    if (boat < 1 || boat > stations::desk_boats) return {};
    return desk_.setup().boat_stations[static_cast<std::size_t>(boat)];
}

void StationDesk::on_merged(std::function<void(int32_t)> follower) {
    followers_.push_back(std::move(follower));
}

// The boats come from the set-up the desk holds now, so followers get an empty list for a station
// that watches none.
void StationDesk::station_note(int32_t station, const QString& text) {
    std::vector<int32_t> boats;
    for (int32_t k = 1; k <= stations::desk_boats; ++k) {
        if (desk_.setup().watches(station, k)) boats.push_back(k);
    }
    for (const auto& f : note_followers_) f(boats, text);
}

void StationDesk::on_station_note(
    std::function<void(const std::vector<int32_t>&, const QString&)> follower) {
    note_followers_.push_back(std::move(follower));
}

}  // namespace board
