// The season's module: loaded the first time "Сезон…" is opened or a race is confirmed, so that a
// board that only counts a race maps neither the season's store nor its sheets' writers.
#include <QObject>

#include "additions/season/season_addition.h"
#include "board/addition_module.h"

namespace board {

class SeasonModule : public QObject, public AdditionModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ECOBOARD_ADDITION_IID)
    Q_INTERFACES(board::AdditionModule)
  public:
    void install(BoardFace& board, const AppOptions&, AdditionShelf&) override {
        additions::install_season(board);
    }
};

}  // namespace board

#include "season_module.moc"
