#pragma once

#include <string>

#include "event/judge_setup.h"

namespace event {

// Why the judges' set-up cannot be kept, naming the station; empty when it can. A number is a
// station's (1.., one each), a token its link's secret (32 lowercase hex digits, one each), its
// boats 1..12, ascending, each once.
std::string judge_setup_fault(const JudgeSetup& setup);

}  // namespace event
