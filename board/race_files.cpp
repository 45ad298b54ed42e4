#include "board/race_files.h"

#include <QObject>
#include <utility>

#include "board/Unit1.h"
#include "results/beside_protocol.h"

namespace board {

namespace {

// The board's writer until the module is on; a child of the shelf.
class ResultsOnFirstUse final : public QObject, public ResultsWriter {
  public:
    ResultsOnFirstUse(AdditionShelf& shelf, QString addition, TForm1& board)
        : QObject(&shelf), shelf_(shelf), addition_(std::move(addition)), board_(board) {}

    void write_results(const protocol::ProtocolInput& input, const QString& protocol_path,
                       const results::RacerNames& names) override {
        if (!shelf_.switch_on(addition_)) return;
        // Installing put the module's own writer on the board in this one's place.
        ResultsWriter* own = board_.results_writer;
        if (own != nullptr && own != this) own->write_results(input, protocol_path, names);
    }

  private:
    AdditionShelf& shelf_;
    QString addition_;
    TForm1& board_;
};

}  // namespace

protocol::WriteOutcome write_race_files(engine::RaceData& race, ResultsWriter* writer) {
    // The companions are asked about and kept free even without a writer: whenever the page and
    // the table come, they go under the protocol's name.
    protocol::WriteOutcome outcome = protocol::write_protocol(race, results::results_suffixes());
    if (outcome.written() && writer != nullptr) {
        writer->write_results(outcome.input, outcome.path, results::racer_names(race.settings));
    }
    return outcome;
}

void add_results_on_first_use(TForm1& board, AdditionShelf& shelf, AdditionLaunch launch) {
    const QString name = launch.name;
    shelf.add(std::move(launch));
    board.set_results_writer(new ResultsOnFirstUse(shelf, name, board));
}

}  // namespace board
