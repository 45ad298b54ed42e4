#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/board_face.h"
#include "board/board_model.h"
#include "board/edge_snap.h"
#include "board/race_events.h"
#include "board/race_journal.h"
#include "board/scaling.h"
#include "board/situations.h"
#include "engine/clock_thread.h"
#include "engine/places_thread.h"
#include "engine/race_data.h"
#include "engine/standings.h"
#include "engine/update_thread.h"
#include "platform/qt/keyboard_hook.h"
#include "platform/qt/qt_dispatcher.h"
#include "protocol/protocol_file.h"

class RacerMenu;
class TForm5;
class TForm6;
namespace board {
class BoardMenu;
class StationDesk;
class ProtocolMenu;
class ResultsWriter;
}  // namespace board

// The scoreboard: the main window, the only one open for the whole run. It
// owns the race data, the hand-off to the UI thread and the three workers.
class TForm1 : public QWidget, public board::BoardFace {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The dialogs are created after the scoreboard, so they are handed over once they exist.
    void set_dialogs(TForm6* form6, TForm5* form5);
    TForm6* parameters_dialog() const override { return Form6; }
    // Stops the workers without waiting on one that is inside a hand-off:
    // closes the hand-off first. Safe to call more than once.
    void shutdown_workers();

    engine::RaceData race;
    // Where the protocol of the last confirmed race went; the Protocol button opens it.
    protocol::WriteOutcome protocol_outcome;
    // What writes the page and the table beside it; none writes the protocol alone.
    board::ResultsWriter* results_writer = nullptr;

    struct RacerPanel {
        QLabel* number = nullptr;
        QLabel* lap_counter = nullptr;
        QLabel* upper_time = nullptr;
        QLabel* lower_time = nullptr;
        QLabel* place = nullptr;
    };
    std::array<RacerPanel, engine::racer_slots + 1> panels{};  // [1..15]

    QLabel* Label65 = nullptr;     // caption of the fastest racer
    QLabel* LCDLabel2 = nullptr;   // fastest racer
    QLabel* Label32 = nullptr;     // caption of the clock
    QLabel* LCDLabel31 = nullptr;  // clock minutes
    QLabel* Label1 = nullptr;      // clock separator
    QLabel* LCDLabel32 = nullptr;  // clock seconds
    QLabel* Label3 = nullptr;      // finish label

    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    board::ProtocolMenu* protocol_menu = nullptr;  // Button6's right-click menu

    // Display operations, UI thread only.
    void ShowRacer(int32_t racer_no, const std::string& laps_text, const std::string& best_text,
                   const std::string& last_text);
    void ShowPlaces(const engine::PlaceTexts& place_texts);
    void ShowClock(const std::string& minutes_text, const std::string& seconds_text);
    void ResetForm();
    // The finish label put up, and where the race stands taken into the model, after a
    // transition or a restore; `armed` while accepted parameters wait for the start.
    void show_finish();
    void show_race_state(bool armed);
    void apply_situation(const board::ButtonSituation& situation) override;

    // Race transitions.
    void start_event();
    void start_race();
    void stop_race();
    void restart_race();
    void cancel_all();
    void finish_race();
    void confirm_finish();
    // The protocol, results page and table of the confirmed race, and the journal's record of
    // them; the Protocol button follows. Also for a confirmed race restored without them.
    void write_confirmed_race_files() override;
    void set_results_writer(board::ResultsWriter* writer) override { results_writer = writer; }

    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();

    // A right-click on a panel's labels opens it.
    RacerMenu* racer_menu = nullptr;
    // A right-click on the board between the panels opens it; the additions fill it.
    board::BoardMenu* board_menu = nullptr;
    // What the board has just shown, for the windows and services that follow the race.
    board::RaceEvents race_events;

    // Runs on the UI thread after each racer panel the lap worker had shown;
    // lets a measurement see the end of a crossing's road.
    std::function<void(int32_t racer_no)> racer_shown_probe;

    // Created before the workers, which post to it, and stopped after them.
    std::unique_ptr<BoardJournal> race_journal;
    // The merged count of the boats the stations beside the keyboard watch.
    std::unique_ptr<board::StationDesk> station_desk;

    // The board's face for the additions.
    engine::RaceData& race_data() override { return race; }
    board::RaceEvents& events() override { return race_events; }
    board::BoardMenu& menu() override { return *board_menu; }
    RacerMenu& corrections_menu() override { return *racer_menu; }
    QWidget& board_window() override { return *this; }
    BoardJournal* journal() override { return race_journal.get(); }
    board::Stations& stations() override;
    void reset_form() override { ResetForm(); }
    bool finish_shown() const override;
    QString clock_text() const override;
    int32_t fastest_shown() const override;
    board::PanelView panel(int32_t k) override;
    const board::BoardModel& model() const override { return shown; }
    board::PanelLabels panel_labels(int32_t k) override;
    QLabel& clock_caption() override { return *Label32; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void build_controls();
    void FormCreate();
    void FormDestroy();
    void FormKeyPress(const QString& key, bool repeated);
    void anchor_buttons();

    // What the board shows; the labels are put up from it.
    board::BoardModel shown;
    platform::QtDispatcher dispatcher;
    std::unique_ptr<engine::TUpdate_Thread> lap_worker;
    std::unique_ptr<engine::TClock_Thread> clock_worker;
    std::unique_ptr<engine::TPlaces_Thread> standings_worker;
    ProportionalScaling scaling;
    EdgeSnapping edge_snapping{this};
    platform::HookHandle keyboard_hook_handle = nullptr;
    bool workers_stopped = false;

    TForm6* Form6 = nullptr;
    TForm5* Form5 = nullptr;
    std::array<QPushButton*, 6> anchored_buttons{};  // in the order of the button table
};
