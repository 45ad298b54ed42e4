#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "additions/live_view/live_snapshot.h"
#include "board/stations_face.h"
#include "event/judge_setup.h"
#include "web/judges.h"

namespace board {

// How a judge's page stands, as the window shows it.
enum class JudgeConnection { none, connected, taken_over };
// "нет страницы", "подключён", "перехвачен другим устройством".
QString connection_text(JudgeConnection connection);

// What the judge's page is told of a refused tap; empty for a taken one.
std::string refusal_reason(ReportVerdict verdict);

// A link's secret: 128 bits of the system's random source as 32 lowercase hex digits.
std::string new_judge_token();

// "Судья 2" or the name the operator gave, as the judge's page heads itself.
QString judge_title(const event::JudgeEntry& judge);
// "судья 2" or the given name, as the lap sheets name the station.
QString judge_station_name(const event::JudgeEntry& judge);
// "судья 2", or "судья 2 (Иванов)" for a named one: who a notice is about.
QString judge_label(const event::JudgeEntry& judge);

// Where the judges' set-up goes besides the board's merged count. Each may be empty.
struct JudgesLinks {
    // The links the server serves, after every change and whenever asked again.
    std::function<void(std::vector<web::JudgeAccess>)> serve;
    // The program's word on a judge's tap, for his page.
    std::function<void(web::JudgeAnswer)> answer;
    // The race day's kept set-up, read once, and the set-up after each change.
    std::function<std::optional<event::JudgeSetup>()> load;
    std::function<void(const event::JudgeSetup&)> save;
};

// The judges' side of the live view: the set-up of the judges' stations and what their pages
// report. Every change of the set-up is handed to the board's merged count, to the server and
// to the store, each once. UI thread only, but for post_notice.
class Judges : public QObject {
    Q_OBJECT
  public:
    static constexpr int32_t boats = 12;
    // The most notices kept for the window.
    static constexpr size_t kept_notices = 200;

    Judges(Stations& stations, JudgesLinks links, QObject* parent = nullptr);

    const event::JudgeSetup& setup() const { return setup_; }
    // The race day's kept set-up, once the store has read it on its own thread: in force at
    // once and not saved again, unless the set-up was changed meanwhile (by the operator or
    // this run's --judge), which then stands.
    void take_kept(event::JudgeSetup kept);
    const event::JudgeEntry* judge(int32_t number) const;

    // A new judge on the next number never given in this set-up's life, with a fresh link;
    // boats outside 1..12 are dropped. Returns his number.
    int32_t add_judge(const QString& name = {}, const std::vector<int32_t>& watched = {});
    // This run's judges in place of the kept ones: a fresh set-up, a judge for each list, in
    // order, numbered from 1.
    void start_with(const std::vector<std::vector<int32_t>>& boat_lists);
    // False for a judge not in the set-up (or boats outside 1..12); the set-up stays.
    bool set_name(int32_t number, const QString& name);
    bool set_boats(int32_t number, std::vector<int32_t> watched);
    void set_keyboard_boats(const std::array<bool, 13>& keyboard);
    void set_majority(bool majority);
    // The judge leaves the set-up; his link stops working at once.
    bool revoke(int32_t number);

    // The racers' names the judges' pages show beside the boats.
    void set_racer_names(RacerNames names);
    // A new race is armed: its racers' names go to the pages, refusals are told afresh.
    void new_race();
    // The links once more, to a server that has just come on.
    void republish();
    std::vector<web::JudgeAccess> access() const;

    // What a judge's page did. take_notice on the UI thread; post_notice from any thread (the
    // server's), handed over through the event loop.
    void take_notice(const web::JudgeNotice& notice);
    void post_notice(web::JudgeNotice notice);

    JudgeConnection connection(int32_t number) const;
    // The notices shown in the window, oldest first, each "чч:мм:сс судья N: …".
    const std::deque<QString>& notices() const { return notices_; }

  signals:
    void setup_changed();
    void connection_changed(int32_t number);
    void noticed(const QString& line);

  private:
    event::JudgeEntry* find(int32_t number);
    void adopt(event::JudgeSetup kept);
    // A judge on the next number with a fresh secret, put in the set-up without telling anyone.
    event::JudgeEntry& put_new_judge(const std::vector<int32_t>& watched);
    void changed();
    void push_stations();
    void notice(const event::JudgeEntry& judge, const QString& text);
    // A refusal is told once per judge and cause in each race; boat, when not 0, is the tap's.
    void refusal(const event::JudgeEntry& judge, const QString& cause, int32_t boat = 0);
    void take_report(const web::JudgeNotice& notice);

    Stations& stations_;
    JudgesLinks links_;
    event::JudgeSetup setup_;
    bool touched_ = false;  // changed in this run, so a set-up read late does not replace it
    int32_t next_number_ = 1;
    RacerNames names_;
    std::map<int32_t, JudgeConnection> connections_;
    std::set<std::pair<int32_t, QString>> told_;
    std::deque<QString> notices_;
};

}  // namespace board
