#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "additions/decoder/decoder_link.h"
#include "additions/decoder/race_transponders.h"
#include "additions/decoder/transponder_boats.h"
#include "board/entry_names.h"
#include "board/race_events.h"
#include "stations/decoder_clock.h"

class QMessageBox;
class QSettings;
namespace board {
class BoardFace;
}  // namespace board

namespace additions {

class DecoderWindow;

// A transponder decoder counting beside the keys: it is started and stopped with the race, and
// each crossing it stamps for a boat of the running race is that boat's crossing at the
// decoder's moment, under the key's rules (a key and the decoder on one crossing count once).
// A race without a decoder is not touched: nothing here runs until a decoder is configured.
// A boat's transponder is its race day entry's (the heat's overrides followed), else the one the
// window remembers for the boat; the operator's change in the window lasts for the race where
// the boat carries an entry, and is remembered where it carries none.
class Decoder : public QObject {
    Q_OBJECT
  public:
    // What became of the decoder's crossings, for the window.
    struct Counts {
        uint64_t counted = 0;
        uint64_t refused = 0;  // by the key's rules: too soon, a closed boat, no race
        uint64_t out_of_order =
            0;                   // stamped before what its clock showed, or far ahead of the race
        uint64_t unstarted = 0;  // no race start the decoder was told of
    };

    Decoder(board::BoardFace& board, std::unique_ptr<QSettings> settings,
            board::EntryNames names = {});
    ~Decoder() override;

    board::BoardFace& board() { return board_; }
    DecoderLink& link() { return link_; }
    // The race's boats by transponder, as last taken from their sources.
    const TransponderBoats& boats() const { return boats_; }
    // Where each boat's transponder came from.
    const RaceBoats& sources() const { return sources_; }
    // What the race day's entries say of a boat of the armed race.
    board::BoatEntry boat_entry(int32_t boat) const;
    const Counts& counts() const { return counts_; }
    // The address the decoder is reached at; remembered unless `for_this_run`.
    void connect_to(const stations::DecoderAddress& address, bool for_this_run = false);
    void disconnect_decoder();
    // The remembered address, if any.
    std::optional<stations::DecoderAddress> remembered() const;
    bool configured() const { return link_.address().has_value(); }

    // Gives the boat a transponder, taking it from any other boat; its crossings seen so far
    // join the boat. For this race where the boat carries a race day entry, else remembered.
    void assign(uint32_t transponder, int32_t boat);
    void unassign_boat(int32_t boat);
    // Takes the boats' transponders from their sources again (the entries may have changed);
    // true when a boat's changed.
    bool refresh_boats();
    // Whether the boat's transponder is changed for this race only: it carries an entry.
    bool for_this_race(int32_t boat) const;

    void open_window();
    // A decoder crossing, as its message brought it (also for tests).
    void crossing(uint32_t transponder, int64_t decoder_ms);

  signals:
    void changed();
    // A boat's transponder or its source changed.
    void boats_changed();

  private:
    void follow(board::RaceEventKind kind);
    void message(const stations::DecoderMessage& m);
    void tell(const QString& text);
    void start_clock();
    int64_t since_start() const;
    void save_boats();
    // A crossing of the boat at the moment, reported to the board's merged count.
    bool count(int32_t boat, int32_t moment);
    // The boats the decoder counts, told to the board while a decoder is in use.
    void publish_boats();

    // Whether the armed race's class and group have race day entries.
    bool race_entered() const;
    void count_seen(int32_t boat, const std::vector<int32_t>& moments);

    board::BoardFace& board_;
    std::unique_ptr<QSettings> settings_;
    board::EntryNames names_;
    DecoderLink link_;
    stations::DecoderClock clock_;
    TransponderBoats remembered_;  // the window's own list, kept in the settings
    // The operator's changes for the race armed: a transponder or none, by boat.
    std::map<int32_t, std::optional<uint32_t>> race_changes_;
    TransponderBoats boats_;  // what the race counts by, from the three
    RaceBoats sources_{};
    bool in_use_ = false;  // a decoder is connected or being connected to
    uint64_t sequence_ = 0;
    Counts counts_;
    bool running_ = false;  // a race the decoder was started for, until it ends
    QPointer<DecoderWindow> window_;
    QPointer<QMessageBox> notice_;
};

// Where the message of a lost decoder goes: off the board, so no boat's panel is covered while
// the race goes on (screen coordinates, frames included).
QPoint notice_place(const QRect& board, const QSize& box, const QRect& screen);

// Adds "Декодер…" to the board's menu and, when one is given or remembered, connects the
// decoder. `names` gives the boats' transponders from the race day.
Decoder* install_decoder(board::BoardFace& board, const QString& address_for_this_run,
                         board::EntryNames names = {});

}  // namespace additions
