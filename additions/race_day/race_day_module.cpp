// The race day's module: loaded at start on a race day, else the first time one of its windows is
// opened or a race is confirmed, so that a board that only counts a race maps neither the store's
// database nor the sheets' writers.
#include <QObject>

#include "additions/race_day/day_judges_store.h"
#include "additions/race_day/race_day.h"
#include "additions/race_day/race_entries.h"
#include "board/addition_module.h"
#include "board/addition_shelf.h"
#include "board/app_options.h"

namespace board {

class RaceDayModule : public QObject, public AdditionModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ECOBOARD_ADDITION_IID)
    Q_INTERFACES(board::AdditionModule)
  public:
    void install(BoardFace& board, const AppOptions& options, AdditionShelf& shelf) override {
        RaceDay* day = install_race_day(board, options.entries_file);
        give_entries_to_parameters(board);
        shelf.set_entry_source(race_day_names(board));
        shelf.set_judges_store(new DayJudgesStore(*day));
    }
};

}  // namespace board

#include "race_day_module.moc"
