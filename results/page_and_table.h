#pragma once

#include "board/race_files.h"
#include "results/results_files.h"

namespace results {

// The board's writer of the page and the table beside the protocol, as the results' module puts
// it on the board (and a test that links the results directly).
class PageAndTable final : public board::ResultsWriter {
  public:
    void write_results(const protocol::ProtocolInput& input, const QString& protocol_path,
                       const RacerNames& names) override {
        results::write_results(input, protocol_path, names);
    }
};

}  // namespace results
