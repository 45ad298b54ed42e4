#pragma once

#include <QObject>

#include "board/judges_store.h"

namespace board {

class RaceDay;

// The judges' set-up of today kept in the race day's store, as the judges' room asks for it
// through the additions' shelf: today is the day the board's clock says when asked.
class DayJudgesStore : public QObject, public JudgesStore {
    Q_OBJECT
  public:
    // Lives as long as `day`.
    explicit DayJudgesStore(RaceDay& day);

    void save_judges(const event::JudgeSetup& setup) override;
    void load_judges(QObject* context, std::function<void(const event::JudgeSetup&)> kept) override;

  private:
    RaceDay& day_;
};

}  // namespace board
