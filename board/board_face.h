#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "board/board_model.h"
#include "engine/corrections.h"
#include "engine/race_data.h"

class BoardJournal;
class QLabel;
class QWidget;
class RacerMenu;
class TForm6;

namespace board {

class BoardMenu;
class RaceEvents;
class ResultsWriter;
class Stations;
struct ButtonSituation;

// What a racer's panel last showed, as data.
struct PanelView {
    int32_t laps = 0;
    QString best_lap;  // the upper time
    QString last_lap;  // the lower time
    int32_t place = 0;
    bool closed = false;  // the racer has made the closing crossing
};

// The labels a panel's closed mark is drawn on.
struct PanelLabels {
    QLabel* number = nullptr;
    QLabel* lap_counter = nullptr;
};

// What an addition may read or ask of the scoreboard, so that no addition knows the form: the
// form implements it, and touching the form rebuilds the board alone. UI thread only.
class BoardFace {
  public:
    virtual engine::RaceData& race_data() = 0;
    // Told after the board showed a lap, the places or the clock, and after every transition,
    // correction and restore.
    virtual RaceEvents& events() = 0;
    // The board's own right-click menu, which the additions fill.
    virtual BoardMenu& menu() = 0;
    // A panel's right-click menu, its racer and its corrections.
    virtual RacerMenu& corrections_menu() = 0;
    // The scoreboard's window: the parent of the additions' windows, shortcuts and objects.
    virtual QWidget& board_window() = 0;
    // The board's side of the journal; null before the form has created it.
    virtual BoardJournal* journal() = 0;
    // Null until the dialogs exist.
    virtual TForm6* parameters_dialog() const = 0;
    // The counting stations beside the keyboard and the merged count of the boats they watch.
    virtual Stations& stations() = 0;

    virtual void apply_situation(const ButtonSituation& situation) = 0;
    virtual void reset_form() = 0;
    virtual void write_confirmed_race_files() = 0;
    // Where the page and the table beside each confirmed race's protocol are written from now
    // on (the results' module hands its own); null writes the protocol alone.
    virtual void set_results_writer(ResultsWriter* writer) = 0;

    // What the board shows: the finish label, the clock ("mm:ss"), the fastest racer's number
    // (0 where none is shown) and racer k's panel (1..keyed racers).
    virtual bool finish_shown() const = 0;
    virtual QString clock_text() const = 0;
    virtual int32_t fastest_shown() const = 0;
    virtual PanelView panel(int32_t k) = 0;
    // All of it as data, kept where the board puts up its labels: read it, never a widget. Up
    // to date when a race event is told (a correction's panels once the racer_shown follows).
    virtual const BoardModel& model() const = 0;
    // Where the closed marks are drawn and where the decoder's mark sits (beside the clock's
    // caption): the board's own labels, drawn on, never changed in text or place.
    virtual PanelLabels panel_labels(int32_t k) = 0;
    virtual QLabel& clock_caption() = 0;

  protected:
    ~BoardFace() = default;
};

}  // namespace board
