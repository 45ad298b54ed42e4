/*
 * Brings a race back from its journal after a restart. examine_journal reads and replays the
 * bytes, and the offering functions choose among the journals found. For the chosen one,
 * plan_resume works out how far the old clock's moments must move and whether the race ran out
 * meanwhile. resumed_image and resume_records both take that plan with the image as it was before
 * the shift: one gives the race to continue, the other the lines that tell a later replay the
 * same. restore_race then loads an image into the engine and wakes its workers.
 */
#include "journal/journal_restore.h"

#include <algorithm>

namespace journal {
namespace {

// The remainder keeps the sign of a negative value, so -1,000 is brought to 86,399,000.
int32_t wrap_day(int64_t ms) {
    const int64_t r = ms % platform::ms_per_day;
    return static_cast<int32_t>(r < 0 ? r + platform::ms_per_day : r);
}

}  // namespace

// Places the anchor as far before now_ms as the wall clock says has passed since it. With the
// anchor at 50,000, 10,000 of downtime and now_ms 3,000, the shift is -57,000, wrapped to
// 86,343,000; the anchor lands on 86,393,000, ten seconds before now across midnight.
ResumePlan plan_resume(const RaceImage& image, int64_t wall_now_ms, int32_t now_ms) {
    ResumePlan plan;
    plan.now_ms = now_ms;
    if (!image.has_anchor) return plan;  // armed only: no moment to place
    // False when the wall clock reads earlier than the journal's latest time. The downtime then
    // reaches only to that time: anchor 100,000, latest 130,000 and a clock at 90,000 give 30,000.
    plan.downtime_known = wall_now_ms >= image.last_wall_ms;
    // The replay keeps wall times within the calendar, so these differences cannot overflow.
    const int64_t down =
        std::max<int64_t>(0, std::max(wall_now_ms, image.last_wall_ms) - image.anchor_wall_ms);
    plan.shift_ms = wrap_day(static_cast<int64_t>(now_ms) - image.anchor_ms - down);
    if (image.phase == Phase::running) {
        // Kept in 64 bits because the downtime can be far longer than a day.
        const int64_t elapsed = platform::ms_since(image.start_ms, image.anchor_ms) + down;
        // Only a running race can run out. With a duration of 600,000, an anchor at 590,000 of
        // race time and 20,000 of downtime, it finished 10,000 before now_ms.
        if (elapsed >= image.settings.race_duration_ms) {
            plan.finish = true;
            plan.finish_ms = wrap_day(static_cast<int64_t>(image.start_ms) +
                                      image.settings.race_duration_ms + plan.shift_ms);
        }
    }
    return plan;
}

RaceImage resumed_image(const RaceImage& image, const ResumePlan& plan) {
    RaceImage out = image;
    shift_moments(out, plan.shift_ms);
    // The stretch the program was down for, as the resume record will tell it to a later replay.
    if (image.has_anchor && image.phase != Phase::armed) {
        engine::Interruption gap;
        // Taken from the unshifted image, where start and anchor share the old clock; to_ms needs
        // the shifted start, as now_ms is on the new one.
        gap.from_ms = platform::ms_since(image.start_ms, image.anchor_ms);
        gap.to_ms = platform::ms_since(out.start_ms, plan.now_ms);
        out.interruptions.push_back(gap);
    }
    if (image.has_anchor) {
        out.anchor_ms = plan.now_ms;
        out.anchor_wall_ms = std::max(image.last_wall_ms, image.anchor_wall_ms);
    }
    // The same phase and stop moment that the finish record sets in a replay.
    if (plan.finish) {
        out.phase = Phase::finished;
        out.stop_ms = plan.finish_ms;
    }
    return out;
}

std::vector<Record> resume_records(const RaceImage& image, const ResumePlan& plan,
                                   int64_t wall_now_ms) {
    std::vector<Record> out;
    Record resume;
    resume.kind = RecordKind::resume;
    resume.wall_ms = wall_now_ms;
    resume.moment_ms = plan.now_ms;
    resume.shift_ms = plan.shift_ms;
    // The resume must precede the finish: the finish moment is on the new clock, and the replay
    // measures it from a start that only the resume has shifted.
    out.push_back(resume);
    if (plan.finish) {
        Record finish;
        finish.kind = RecordKind::finish;
        // In the example of plan_resume, 590,000 of 600,000 had passed at the anchor, so the
        // finish gets the anchor's wall time plus 10,000. That is earlier than the resume's own
        // time, which is why the replay keeps the greater of the two.
        finish.moment_ms = plan.finish_ms;
        // The race time from the journal's latest moment to the finish, on the wall clock.
        finish.wall_ms = image.anchor_wall_ms + image.settings.race_duration_ms -
                         platform::ms_since(image.start_ms, image.anchor_ms);
        out.push_back(finish);
    }
    return out;
}

// Moments are copied as they stand, so the image must already be on this run's clock. The race
// state is stored after the data, and the events are set last.
void restore_race(engine::RaceData& race, const RaceImage& image) {
    race.settings = image.settings;
    race.race_duration_ms.store(image.settings.race_duration_ms);
    race.min_lap_ms.store(image.settings.min_lap_ms);
    race.racer_count.store(image.settings.racer_count);
    race.race_start_ms.store(image.start_ms);
    race.clock_origin_ms.store(image.start_ms);
    race.stop_moment_ms.store(image.stop_ms);
    race.interruptions = image.interruptions;
    {
        // Racers, corrections and the generation count change under one lock, so a holder of
        // racers_lock sees either the old records or the restored ones whole.
        std::lock_guard lock(race.racers_lock);
        race.racers = image.racers;
        race.corrections = image.corrections;
        for (int32_t k = 1; k <= engine::racer_slots; ++k) {
            engine::TRacer& racer = race.racers[k];
            racer.uncounted = false;
            // The lap worker shows each racer's texts once more.
            racer.pending = k <= image.settings.racer_count;
        }
        race.records_generation.fetch_add(1);
    }
    switch (image.phase) {
        case Phase::running:
            race.race_state.store(engine::RaceState::race_started);
            break;
        case Phase::stopped:
            race.race_state.store(engine::RaceState::race_stopped);
            break;
        case Phase::finished:
            race.race_state.store(engine::RaceState::race_finished);
            break;
        case Phase::confirmed:
            race.race_state.store(engine::RaceState::race_finished_confirmed);
            break;
        // Nothing is running or awaiting confirmation in these phases, so the engine's state is
        // left as it is.
        case Phase::none:
        case Phase::armed:
        case Phase::cancelled:
            break;
    }
    // Set once the state is stored, so that a worker woken by them finds the restored race.
    race.lap_event.set();
    race.places_event.set();
    // The clock worker sleeps while no race runs; a restored running race wakes it.
    race.clock_event.set();
}

// Keeps two results apart: read is what the reader made of the bytes, replay what the race
// accepted. When the reading stops early, the image still holds the race up to that record and may
// be offered.
FoundJournal examine_journal(std::string path, std::string_view bytes) {
    FoundJournal found;
    found.path = std::move(path);
    // The reading stops at the first record the race refuses: a journal of many megabytes of
    // lines that cannot follow is never held in memory as records.
    Replaying replaying;
    found.read = read_journal(bytes, [&replaying](const Record& r) { return replaying.apply(r); });
    found.replay = replaying.result();
    return found;
}

// The outcome is filled only by a protocol record, so an empty one after the confirmation means
// that none was replayed. A recorded refusal such as "declined" counts as settled.
bool needs_protocol(const RaceImage& image) {
    return image.phase == Phase::confirmed && image.protocol_outcome.empty();
}

bool offerable(const RaceImage& image) {
    return unfinished(image.phase) || needs_protocol(image);
}

// Returns positions in found, latest race first, with equals left in the order given: latest times
// of 500, 900 and 900 yield 1, 2, 0.
std::vector<std::size_t> journals_to_offer(const std::vector<FoundJournal>& found) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (offerable(found[i].replay.image)) out.push_back(i);
    }
    std::stable_sort(out.begin(), out.end(), [&found](std::size_t a, std::size_t b) {
        return found[a].replay.image.last_wall_ms > found[b].replay.image.last_wall_ms;
    });
    return out;
}

std::optional<std::size_t> journal_to_offer(const std::vector<FoundJournal>& found) {
    const std::vector<std::size_t> all = journals_to_offer(found);
    if (all.empty()) return std::nullopt;
    return all.front();
}

// Tries the plain name first and then numbers from 2: "a.bad", "a.bad-2", "a.bad-3". The loop ends
// only when exists answers false.
std::string aside_name(const std::string& path, const std::string& why,
                       bool (*exists)(const std::string&)) {
    const std::string base = path + "." + why;
    if (!exists(base)) return base;
    for (int n = 2;; ++n) {
        const std::string candidate = base + "-" + std::to_string(n);
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace journal
