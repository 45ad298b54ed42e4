#pragma once

#include <QObject>
#include <functional>

#include "event/judge_setup.h"

namespace board {

// Where the judges' set-up of the day is kept between runs (the race day's store), as the judges'
// room asks for it without knowing the race day. Both answer at once and do the work on the
// race day's thread.
class JudgesStore {
  public:
    virtual ~JudgesStore() = default;
    // Keeps today's set-up.
    virtual void save_judges(const event::JudgeSetup& setup) = 0;
    // Today's kept set-up, handed to `kept` on the UI thread once read, while `context` lives;
    // nothing comes where the day keeps none.
    virtual void load_judges(QObject* context,
                             std::function<void(const event::JudgeSetup&)> kept) = 0;
};

}  // namespace board
