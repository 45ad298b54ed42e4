// The results' module: the page with its SVG charts, the table and the workbook beside the
// protocol, loaded the first time a race is confirmed.
#include <QObject>

#include "board/addition_module.h"
#include "board/board_face.h"
#include "results/page_and_table.h"

namespace board {

class ResultsModule : public QObject, public AdditionModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ECOBOARD_ADDITION_IID)
    Q_INTERFACES(board::AdditionModule)
  public:
    void install(BoardFace& board, const AppOptions&, AdditionShelf&) override {
        board.set_results_writer(&writer_);
    }

  private:
    // The module is never unloaded: its writer lives as long as the board.
    results::PageAndTable writer_;
};

}  // namespace board

#include "results_module.moc"
