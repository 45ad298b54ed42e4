/*
 * Keeps and fetches the judges' set-up under today's date through the race day. Saving passes
 * straight on, while loading is answered later by a signal matched to its request.
 */
#include "additions/race_day/day_judges_store.h"

#include <memory>

#include "additions/race_day/race_day.h"
#include "platform/core/clock.h"

namespace board {

// The race day is the parent, so it deletes this store and the reference never outlives it.
DayJudgesStore::DayJudgesStore(RaceDay& day) : QObject(&day), day_(day) {
    setObjectName(QStringLiteral("DayJudgesStore"));
}

void DayJudgesStore::save_judges(const event::JudgeSetup& setup) {
    day_.save_judges(event::day_of(platform::local_datetime()), setup);
}

void DayJudgesStore::load_judges(QObject* context,
                                 std::function<void(const event::JudgeSetup&)> kept) {
    const uint64_t asked = day_.load_judges(event::day_of(platform::local_datetime()));
    if (asked == 0) return;  // the program is ending
    // One answer is wanted: the connection goes with it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&day_, &RaceDay::judges_loaded, context,
                          [connection, asked, kept = std::move(kept)](
                              uint64_t seq, const event::Day&,
                              const std::optional<event::JudgeSetup>& setup, const QString&) {
                              // Answers to other requests are skipped: having asked as 7, it
                              // ignores 6.
                              if (seq != asked) return;
                              QObject::disconnect(*connection);
                              // With nothing kept, the callback is not called at all.
                              if (setup) kept(*setup);
                          });
}

}  // namespace board
