#pragma once

#include <QString>

#include "board/addition_shelf.h"
#include "engine/race_data.h"
#include "protocol/protocol_file.h"
#include "protocol/protocol_text.h"
#include "results/racer_names.h"

class TForm1;

namespace board {

// What is written beside a confirmed race's protocol from the snapshot it was written from: the
// results page and table, drawn by a module the board does not link. Tells the operator itself
// which files it could not write. UI thread.
class ResultsWriter {
  public:
    virtual ~ResultsWriter() = default;
    virtual void write_results(const protocol::ProtocolInput& input, const QString& protocol_path,
                               const results::RacerNames& names) = 0;
};

// The confirmation's files: the protocol first, then, only when it was written in full and there
// is a writer, the page and the table from the same snapshot. The overwrite question covers all
// three, and after its "No" all three go under the next free name, with or without a writer. The
// protocol's outcome is returned unchanged, whatever became of the results. The page and the
// table name the racers the names source knows.
protocol::WriteOutcome write_race_files(engine::RaceData& race, ResultsWriter* writer);

// The page and the table come on the first time a race is confirmed: `launch` (the results'
// module, without items) goes on the shelf, and the board gets a writer that switches it on at its
// first use. The module's install puts its own writer on the board, which writes from then on. A
// module that cannot come on is said once by the shelf; each race then has its protocol alone.
void add_results_on_first_use(TForm1& board, AdditionShelf& shelf, AdditionLaunch launch);

}  // namespace board
