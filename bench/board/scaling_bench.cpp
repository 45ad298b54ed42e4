// What one size request costs: the width for the height plus rescaling the
// labels of a board-sized form (82 labels and 6 buttons), and the bare
// arithmetic for all 82 slots beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <vector>

#include "board/fonts.h"
#include "board/scaling.h"

namespace {

constexpr int board_labels = 82;
constexpr int board_buttons = 6;

std::unique_ptr<QWidget> make_board() {
    auto form = std::make_unique<QWidget>();
    form->resize(579, 315);
    for (int i = 0; i < board_labels; ++i) {
        auto* label = new QLabel("00,00", form.get());
        QFont font("Arial");
        // Five font sizes from 13 to 53 pixels take turns, so rescaling does not meet one size
        // only.
        font.setPixelSize(13 + (i % 5) * 10);
        label->setFont(font);
        // Twelve labels to a row: the last, number 81, lands in column 9 of row 6, at 432, 264.
        label->move((i % 12) * 48, (i / 12) * 44);
        label->adjustSize();
    }
    // The form owns its labels and buttons as their parent and frees them with itself.
    for (int i = 0; i < board_buttons; ++i) new QPushButton("?", form.get());
    return form;
}

void BM_FormCanResize(benchmark::State& state) {
    auto form = make_board();
    ProportionalScaling scaler;
    // Building the form and capturing it come before the loop, so they are not timed.
    scaler.capture(form.get());
    int step = 0;
    for (auto _ : state) {
        // Both sizes are set anew for each request; the height runs from 349 to 748 and starts
        // over, so successive requests differ.
        int width = 587;
        int height = 349 + (step++ % 400);
        scaler.FormCanResize(width, height);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK(BM_FormCanResize);

void BM_ScaleSlots(benchmark::State& state) {
    std::vector<scaling::LabelSlot> saved(board_labels, scaling::LabelSlot{33, 62, 90, 144, 440});
    int step = 0;
    for (auto _ : state) {
        // The width is worked out once per pass and then applied to all the slots.
        const int width =
            scaling::scaled_outer_size(587, 349, QSize(587, 349 + step++ % 400)).width();
        for (const scaling::LabelSlot& slot : saved)
            benchmark::DoNotOptimize(scaling::scale_slot(slot, width, 587));
    }
}
BENCHMARK(BM_ScaleSlots);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets and fonts need the application object, so it is created before any benchmark runs.
    QApplication app(argc, argv);
    install_font_substitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
