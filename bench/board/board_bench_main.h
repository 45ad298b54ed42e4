#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "board/fonts.h"
#include "protocol/protocol_file.h"

namespace bench {

// The benchmarks of a board: an application (offscreen unless a platform is asked for) with the
// board's font substitutions, the races' journals in a folder of their own, not beside the
// benchmark.
inline int run_board_benchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    install_font_substitutions();
    QTemporaryDir journals;
    protocol::set_protocol_folder_for_tests(journals.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
