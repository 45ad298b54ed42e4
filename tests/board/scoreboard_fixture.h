#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "board/Unit1.h"
#include "board/Unit5.h"
#include "board/Unit6.h"
#include "platform/core/clock.h"
#include "platform/qt/shell.h"
#include "results/page_and_table.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace scoreboard_test {

// Runs the event loop, which serves the workers' hand-offs, until `done`
// holds; false when it still does not hold after a generous limit (a hang).
bool pump_until(const std::function<bool()>& done, int limit_ms = 5000);
// Runs the event loop for a while so pending hand-offs get served.
void pump_for(int ms);
// The box of the pixels a widget paints on the board's black, in the
// widget's own coordinates; empty when it paints nothing.
QRect ink_rect(QWidget* widget);

// What the parameters dialog is answered with.
struct Parameters {
    int group_index = 0;
    int class_index = 3;  // "Гидро, 5 мин"
    int count_index = 9;  // 3 racers
    int heat_index = 0;
    QString min_lap_text = QStringLiteral("2");
};
constexpr int32_t hydro_race_ms = 300'000;

enum class Situation { idle, armed, running, stopped, finished, confirmed, cancelled };
const char* situation_name(Situation situation);

// Everything the operator can see or that steers the next command.
struct BoardSnapshot {
    std::map<QString, QString> texts;  // label or button name -> text
    std::map<QString, bool> visible;   // label name -> not hidden
    std::map<QString, bool> enabled;   // button name -> enabled
    engine::RaceState state{};
    engine::Button2Action button2_action{};
    engine::Button3Action button3_action{};
    std::vector<int32_t> laps;  // racers 1..15
    std::vector<bool> closed;
    bool operator==(const BoardSnapshot&) const = default;
};

// A fresh scoreboard with its two dialogs, as the program creates them, on
// a clock the test sets, with message boxes answered and protocols written
// into a folder of its own.
class ScoreboardTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    QLabel* label(const char* name) const;
    QPushButton* button(const char* name) const;
    QString text(const char* name) const;
    BoardSnapshot snapshot() const;
    engine::TRacer racer(int k);  // a copy taken under the lock
    // Whether the board's model holds what its labels show and where the race stands: every
    // panel's texts and numbers, the fastest racer, the clock, the finish label, the state and,
    // once no crossing waits to be shown, each racer's close. Says the first difference.
    ::testing::AssertionResult model_shows_labels();

    // Clicks Button2 while it reads "Старт" and answers the dialog when it has opened.
    void arm(const Parameters& parameters = {});
    void arm_and_cancel_dialog();
    void time_up(int32_t race_ms = hydro_race_ms);
    void drive_to(Situation situation, const Parameters& parameters = {});
    // A crossing of racer k through its function key, as the operator presses it.
    void press_f_key(int k, QWidget* window = nullptr);
    std::vector<QString> protocol_lines();

    platform::ManualClock clock{36'000'000};  // 10:00:00
    QTemporaryDir folder;
    platform::MessageResponder responder;
    std::vector<QString> messages;
    std::vector<QString> questions;
    bool overwrite_answer = true;
    bool retry_answer = false;  // to "try the protocol again?"

    // The page and the table written at each confirmation, as the results' module writes them;
    // a test that makes a board of its own gives it this one, or none for the protocol alone.
    results::PageAndTable results_writer;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm6> form6;
    std::unique_ptr<TForm5> form5;
};

}  // namespace scoreboard_test
