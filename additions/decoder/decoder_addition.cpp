#include "additions/decoder/decoder_addition.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "additions/decoder/decoder_mark.h"
#include "additions/decoder/decoder_settings.h"
#include "additions/decoder/decoder_window.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "board/race_events.h"
#include "board/stations_face.h"
#include "engine/crossing_input.h"
#include "platform/core/clock.h"
#include "platform/qt/shell.h"

namespace additions {
namespace {

using decoder_settings::address_key;
using decoder_settings::boats_key;

// A race started and not yet confirmed or cancelled: the decoder counts for it.
bool race_running(board::BoardFace& board) {
    const engine::RaceState state = board.race_data().race_state.load();
    return state != engine::RaceState::race_finished_confirmed &&
           state != engine::RaceState::race_aborted &&
           state != engine::RaceState::preparation_aborted;
}

}  // namespace

QPoint notice_place(const QRect& board, const QSize& box, const QRect& screen) {
    constexpr int gap = 8;
    // Below the board, above it, right of it, left of it: wherever the whole box fits.
    const int x = std::clamp(board.center().x() - box.width() / 2, screen.left(),
                             std::max(screen.left(), screen.right() + 1 - box.width()));
    const int y = std::clamp(board.center().y() - box.height() / 2, screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - box.height()));
    const QPoint tries[] = {{x, board.bottom() + 1 + gap},
                            {x, board.top() - gap - box.height()},
                            {board.right() + 1 + gap, y},
                            {board.left() - gap - box.width(), y}};
    for (const QPoint& p : tries) {
        if (screen.contains(QRect(p, box))) return p;
    }
    // No room beside the board: over its buttons' corner, off the boats' panels.
    return {std::max(screen.left(), board.right() + 1 - box.width()),
            std::max(screen.top(), board.bottom() + 1 - box.height())};
}

Decoder::Decoder(board::BoardFace& board, std::unique_ptr<QSettings> settings,
                 board::EntryNames names)
    : QObject(&board.board_window()),
      board_(board),
      settings_(std::move(settings)),
      names_(std::move(names)) {
    setObjectName(QStringLiteral("Decoder"));
    // "1A=1 2B=2": the boats' transponders, kept across races.
    for (const QString& pair :
         settings_->value(boats_key).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        if (parts.size() != 2) continue;
        bool number = false;
        const int boat = parts[1].toInt(&number);
        const std::optional<uint32_t> t = parse_transponder(parts[0].toStdString());
        if (t && number && boat >= 1 && boat <= engine::keyed_racers) remembered_.assign(*t, boat);
    }
    // Switched on in a running race, it counts for the rest of it once connected.
    running_ = race_running(board);
    refresh_boats();
    board.events().subscribe([this](const board::RaceEvent& e) { follow(e.kind); });
    connect(&link_, &DecoderLink::message_read, this, &Decoder::message);
    connect(&link_, &DecoderLink::state_changed, this, [this] {
        // A decoder that comes back during a race is started afresh, its clock with it.
        if (link_.state() == DecoderLink::State::connected && running_ && !clock_.started()) {
            start_clock();
        }
        if (link_.state() != DecoderLink::State::connected) clock_ = stations::DecoderClock();
        emit changed();
    });
    connect(&link_, &DecoderLink::fault, this, [this](const QString& text) {
        tell(QStringLiteral("Декодер: %1. Гонка продолжается; программа подключится к нему сама.")
                 .arg(text));
    });
}

Decoder::~Decoder() = default;

std::optional<stations::DecoderAddress> Decoder::remembered() const {
    return decoder_settings::remembered_address(*settings_);
}

void Decoder::connect_to(const stations::DecoderAddress& address, bool for_this_run) {
    if (!for_this_run) {
        settings_->setValue(address_key, QString::fromStdString(decoder_address_text(address)));
    }
    clock_ = stations::DecoderClock();
    link_.open(address);
    in_use_ = true;
    publish_boats();
    emit changed();
}

void Decoder::disconnect_decoder() {
    settings_->remove(address_key);
    link_.close();
    in_use_ = false;
    publish_boats();
    clock_ = stations::DecoderClock();
    if (notice_ != nullptr) notice_->close();
    emit changed();
}

int64_t Decoder::since_start() const {
    return platform::ms_since(board_.race_data().race_start_ms.load(), platform::now_ms());
}

void Decoder::start_clock() {
    if (!link_.send(stations::decoder_start)) return;
    clock_ = stations::DecoderClock();
    clock_.start(since_start());
}

void Decoder::follow(board::RaceEventKind kind) {
    using board::RaceEventKind;
    switch (kind) {
        case RaceEventKind::armed:
            // Another race: its boats carry their own entries' transponders.
            race_changes_.clear();
            refresh_boats();
            break;
        case RaceEventKind::started:
        case RaceEventKind::restarted:
            running_ = true;
            boats_.forget_unknown();
            counts_ = {};
            refresh_boats();
            start_clock();
            emit changed();
            break;
        case RaceEventKind::restored:
            // The decoder's own start was lost with the program; it starts again from here.
            running_ = race_running(board_);
            refresh_boats();
            if (running_) start_clock();
            emit changed();
            break;
        case RaceEventKind::stopped:
            link_.send(stations::decoder_finish);
            break;
        case RaceEventKind::confirmed:
        case RaceEventKind::cancelled:
            if (running_) link_.send(stations::decoder_finish);
            running_ = false;
            clock_ = stations::DecoderClock();
            race_changes_.clear();
            refresh_boats();
            emit changed();
            break;
        case RaceEventKind::racer_shown:
        case RaceEventKind::places_shown:
        case RaceEventKind::clock_shown:
        case RaceEventKind::finished:
        case RaceEventKind::corrected:
            break;
    }
}

void Decoder::message(const stations::DecoderMessage& m) {
    switch (m.kind) {
        case stations::DecoderMessageKind::answer:
            break;
        case stations::DecoderMessageKind::clock:
            if (running_) clock_.clock(m.ms, since_start());
            break;
        case stations::DecoderMessageKind::crossing:
            crossing(m.transponder, m.ms);
            break;
    }
    emit changed();
}

void Decoder::crossing(uint32_t transponder, int64_t decoder_ms) {
    if (!running_ || !clock_.started()) {
        ++counts_.unstarted;
        return;
    }
    if (!clock_.in_order(decoder_ms)) {
        ++counts_.out_of_order;
        return;
    }
    // Later than the race's clock by more than the carry's error: stamped on a clock the decoder
    // had before it was started again (a report it held while the line was down).
    const int64_t carried = clock_.to_program(decoder_ms);
    if (carried > since_start() + stations::DecoderClock::jump_ms) {
        ++counts_.out_of_order;
        return;
    }
    clock_.crossed(decoder_ms);
    const int64_t day = platform::ms_per_day;
    const int64_t moment = ((board_.race_data().race_start_ms.load() + carried) % day + day) % day;
    // The entries may have changed since the race was armed: the crossing goes to the boat that
    // carries the transponder now.
    refresh_boats();
    const std::optional<int32_t> boat = boats_.boat(transponder);
    if (!boat) {
        boats_.crossed_unknown(transponder, static_cast<int32_t>(moment));
        return;
    }
    if (count(*boat, static_cast<int32_t>(moment))) {
        ++counts_.counted;
    } else {
        ++counts_.refused;
    }
}

bool Decoder::count(int32_t boat, int32_t moment) {
    stations::StationReport r;
    r.station = board::decoder_station;
    r.boat = boat;
    // The carry of the decoder's clock may put a crossing a little ahead of the race's (crossing()
    // refuses those far ahead): it crossed now, then.
    const int32_t now = platform::now_ms();
    const int32_t ahead = platform::ms_since(now, moment);
    r.moment_ms = ahead > 0 && ahead < platform::ms_per_day / 2 ? now : moment;
    r.sequence = ++sequence_;
    return board_.stations().report(r) == board::ReportVerdict::taken;
}

void Decoder::publish_boats() {
    std::vector<int32_t> boats;
    if (in_use_) {
        for (const auto& [transponder, boat] : boats_.assigned()) boats.push_back(boat);
        std::sort(boats.begin(), boats.end());
    }
    board_.stations().set_decoder_boats(std::move(boats));
}

board::BoatEntry Decoder::boat_entry(int32_t boat) const {
    return names_.boat_entry ? names_.boat_entry(boat) : board::BoatEntry{};
}

bool Decoder::race_entered() const {
    return boat_entry(1).race_entered;
}

bool Decoder::for_this_race(int32_t boat) const {
    return race_entered() && !boat_entry(boat).name.isEmpty();
}

void Decoder::count_seen(int32_t boat, const std::vector<int32_t>& moments) {
    for (const int32_t moment : moments) {
        if (count(boat, moment)) {
            ++counts_.counted;
        } else {
            ++counts_.refused;
        }
    }
}

bool Decoder::refresh_boats() {
    RaceBoatClaims claims{};
    for (int32_t boat = 1; boat <= engine::keyed_racers; ++boat) {
        BoatClaims& c = claims[static_cast<std::size_t>(boat)];
        const board::BoatEntry entry = boat_entry(boat);
        if (!entry.transponder.isEmpty())
            c.entry = parse_transponder(entry.transponder.toStdString());
        c.remembered = remembered_.transponder_of(boat);
        if (const auto it = race_changes_.find(boat); it != race_changes_.end()) {
            c.changed = true;
            c.race = it->second;
        }
    }
    const RaceBoats now = race_transponders(claims);
    if (now == sources_) return false;
    sources_ = now;
    // Those that lose theirs first, so that a transponder moving between boats is never taken
    // from the boat it has just been given to.
    for (int32_t boat = 1; boat <= engine::keyed_racers; ++boat) {
        if (boats_.transponder_of(boat) != now[static_cast<std::size_t>(boat)].transponder) {
            boats_.unassign_boat(boat);
        }
    }
    for (int32_t boat = 1; boat <= engine::keyed_racers; ++boat) {
        const std::optional<uint32_t> t = now[static_cast<std::size_t>(boat)].transponder;
        if (t && boats_.transponder_of(boat) != t) {
            std::vector<int32_t> seen = boats_.assign(*t, boat);
            // The decoder's boat before its crossings so far are counted, so they join its merge.
            publish_boats();
            count_seen(boat, seen);
        }
    }
    publish_boats();
    emit boats_changed();
    return true;
}

void Decoder::assign(uint32_t transponder, int32_t boat) {
    const bool on_race_day = race_entered();
    if (on_race_day) {
        for (auto& [other, t] : race_changes_) {
            if (other != boat && t == transponder) t.reset();
        }
        race_changes_[boat] = transponder;
    }
    // A boat without an entry keeps it for the races after, as before there was a race day.
    if (!on_race_day || boat_entry(boat).name.isEmpty()) {
        remembered_.assign(transponder, boat);
        save_boats();
    }
    refresh_boats();
    emit changed();
}

void Decoder::unassign_boat(int32_t boat) {
    const bool on_race_day = race_entered();
    if (on_race_day) race_changes_[boat] = std::nullopt;
    if (!on_race_day || boat_entry(boat).name.isEmpty()) {
        remembered_.unassign_boat(boat);
        save_boats();
    }
    refresh_boats();
    emit changed();
}

void Decoder::save_boats() {
    QStringList pairs;
    for (const auto& [transponder, boat] : remembered_.assigned()) {
        pairs << QString::fromStdString(transponder_text(transponder)) + QLatin1Char('=') +
                     QString::number(boat);
    }
    settings_->setValue(boats_key, pairs.join(QLatin1Char(' ')));
}

void Decoder::tell(const QString& text) {
    // Not modal and not taking the keyboard: the race goes on under it.
    if (notice_ == nullptr) {
        notice_ = new QMessageBox(QMessageBox::Warning, platform::message_title(), text,
                                  QMessageBox::Ok, &board_.board_window());
        notice_->setModal(false);
        notice_->setAttribute(Qt::WA_DeleteOnClose);
        notice_->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    notice_->setText(text);
    notice_->adjustSize();
    notice_->move(notice_place(board_.board_window().frameGeometry(),
                               notice_->frameGeometry().size(),
                               board_.board_window().screen()->availableGeometry()));
    notice_->show();
}

void Decoder::open_window() {
    if (window_ == nullptr) window_ = new DecoderWindow(*this, &board_.board_window());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

Decoder* install_decoder(board::BoardFace& board, const QString& address_for_this_run,
                         board::EntryNames names) {
    auto settings =
        std::make_unique<QSettings>(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"));
    // The same address that had the module loaded at start.
    const std::optional<stations::DecoderAddress> at_start =
        decoder_settings::address_at_start(address_for_this_run, *settings);
    auto* d = new Decoder(board, std::move(settings), std::move(names));
    board.menu().begin_section(QStringLiteral("Декодер"));
    QAction* item = board.menu().menu()->addAction(QStringLiteral("Декодер…"));
    QObject::connect(item, &QAction::triggered, d, &Decoder::open_window);
    new DecoderMark(board, *d);
    if (at_start) d->connect_to(*at_start, true);
    return d;
}

}  // namespace additions
