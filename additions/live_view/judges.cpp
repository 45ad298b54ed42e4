/*
 * Keeps the judges' set-up and carries what their pages report into the board's merged count. An
 * edit that alters the set-up ends in changed(), which passes it to the stations, the server and
 * the store and then signals; a set-up read from the store goes through adopt() and is not saved
 * back. The other way, post_notice queues a page's event onto this object's thread, where
 * take_notice counts and answers a tap or records how the page stands. Refusals and takeover boxes
 * are held to once a race by told_, which new_race empties.
 */
#include "additions/live_view/judges.h"

#include <QMetaObject>
#include <QRandomGenerator>
#include <QTime>
#include <algorithm>
#include <cstdio>

#include "platform/qt/shell.h"

namespace board {

namespace {

// Ascending, each once, every one a boat of the board; nullopt when one is not.
std::optional<std::vector<int32_t>> boat_list(std::vector<int32_t> watched) {
    // One bad number refuses the whole list, which lets set_boats leave a judge's boats as they
    // were: {3, 1, 3} becomes {1, 3}, while {1, 13} becomes nullopt.
    for (int32_t boat : watched) {
        if (boat < 1 || boat > Judges::boats) return std::nullopt;
    }
    std::sort(watched.begin(), watched.end());
    watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
    return watched;
}

std::vector<int32_t> boats_dropping_others(std::vector<int32_t> watched) {
    std::erase_if(watched, [](int32_t boat) { return boat < 1 || boat > Judges::boats; });
    // Nothing out of range is left for boat_list to refuse, which is why its result is
    // dereferenced unchecked.
    return *boat_list(std::move(watched));
}

}  // namespace

QString connection_text(JudgeConnection connection) {
    switch (connection) {
        case JudgeConnection::connected:
            return QStringLiteral("подключён");
        case JudgeConnection::taken_over:
            return QStringLiteral("перехвачен другим устройством");
        case JudgeConnection::none:
            break;
    }
    return QStringLiteral("нет страницы");
}

std::string refusal_reason(ReportVerdict verdict) {
    switch (verdict) {
        case ReportVerdict::taken:
            return {};
        case ReportVerdict::not_running:
            return "заезд не идёт";
        case ReportVerdict::not_in_race:
            return "лодка не в заезде";
        case ReportVerdict::not_watched:
            return "не ваша лодка";
        case ReportVerdict::boat_closed:
            return "лодка уже финишировала";
        case ReportVerdict::before_start:
            return "нажатие раньше старта";
        case ReportVerdict::in_future:
            return "время нажатия впереди часов";
        case ReportVerdict::unknown_station:
            break;
    }
    // unknown_station leaves the switch for this text; take_report uses that verdict for a judge
    // no longer in the set-up.
    return "ссылка судьи отозвана";
}

std::string new_judge_token() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Room for 32 digits and the closing zero. %08x pads each word, so 0x2a is written "0000002a"
    // and the length stays the same for small words.
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

QString judge_title(const event::JudgeEntry& judge) {
    return judge.name.empty() ? QStringLiteral("Судья %1").arg(judge.number)
                              : QString::fromStdString(judge.name);
}

QString judge_station_name(const event::JudgeEntry& judge) {
    return judge.name.empty() ? QStringLiteral("судья %1").arg(judge.number)
                              : QString::fromStdString(judge.name);
}

QString judge_label(const event::JudgeEntry& judge) {
    const QString number = QStringLiteral("судья %1").arg(judge.number);
    return judge.name.empty()
               ? number
               : number + QStringLiteral(" (%1)").arg(QString::fromStdString(judge.name));
}

Judges::Judges(Stations& stations, JudgesLinks links, QObject* parent)
    : QObject(parent), stations_(stations), links_(std::move(links)) {
    std::optional<event::JudgeSetup> kept = links_.load ? links_.load() : std::nullopt;
    // With no load callback, or nothing kept, an empty set-up still goes through adopt, so the
    // stations and the server are told of it too.
    adopt(kept ? std::move(*kept) : event::JudgeSetup{});
}

void Judges::adopt(event::JudgeSetup kept) {
    setup_ = std::move(kept);
    // Past every number the day gave, a revoked judge's too.
    next_number_ = std::max(1, setup_.next_number);
    for (event::JudgeEntry& judge : setup_.judges) {
        judge.boats = boats_dropping_others(std::move(judge.boats));
        // A kept next_number of 3 beside a judge numbered 5 ends as 6: the counter is raised past
        // each judge listed, so a new one cannot take a number in use.
        next_number_ = std::max(next_number_, judge.number + 1);
    }
    setup_.next_number = next_number_;
    // Index 0 is no boat. set_keyboard_boats clears it too, so its comparison does not see a
    // change where no boat differs.
    setup_.keyboard[0] = false;
    // What was kept is in force at once; it is not saved again.
    push_stations();
    republish();
}

void Judges::take_kept(event::JudgeSetup kept) {
    // adopt does not set touched_, so until the first edit a later call still replaces what an
    // earlier one brought.
    if (touched_) return;
    adopt(std::move(kept));
    emit setup_changed();
}

// The pointer leads into setup_.judges: adding or revoking a judge, or replacing the set-up, can
// leave it dangling, so look the judge up again after those.
const event::JudgeEntry* Judges::judge(int32_t number) const {
    for (const event::JudgeEntry& judge : setup_.judges) {
        if (judge.number == number) return &judge;
    }
    return nullptr;
}

event::JudgeEntry* Judges::find(int32_t number) {
    // The entry lives in this object's own setup_ and find is not const, so dropping const here
    // lets one lookup serve both methods.
    return const_cast<event::JudgeEntry*>(std::as_const(*this).judge(number));
}

event::JudgeEntry& Judges::put_new_judge(const std::vector<int32_t>& watched) {
    event::JudgeEntry judge;
    judge.number = next_number_++;
    // Two equal secrets would give one page another judge's boats.
    do {
        judge.token = new_judge_token();
    } while (std::any_of(setup_.judges.begin(), setup_.judges.end(),
                         [&](const event::JudgeEntry& j) { return j.token == judge.token; }));
    judge.boats = boats_dropping_others(watched);
    setup_.judges.push_back(std::move(judge));
    // The reference holds until the vector next changes. Callers finish their own edits through it
    // and then call changed() themselves.
    return setup_.judges.back();
}

int32_t Judges::add_judge(const QString& name, const std::vector<int32_t>& watched) {
    event::JudgeEntry& judge = put_new_judge(watched);
    judge.name = name.trimmed().toStdString();
    // The number is copied before changed(), whose signal may reach a listener that edits the
    // judges and so invalidates the reference.
    const int32_t number = judge.number;
    changed();
    return number;
}

void Judges::start_with(const std::vector<std::vector<int32_t>>& boat_lists) {
    setup_ = event::JudgeSetup{};
    next_number_ = 1;
    // Numbers start from 1 again, so a state or a told refusal left under number 1 would pass to
    // the new judge 1.
    connections_.clear();
    told_.clear();
    for (const std::vector<int32_t>& watched : boat_lists) put_new_judge(watched);
    // Called once after the last list, so the server and the store receive the finished set-up and
    // not one for each judge.
    changed();
}

bool Judges::set_name(int32_t number, const QString& name) {
    event::JudgeEntry* judge = find(number);
    if (!judge) return false;
    const std::string text = name.trimmed().toStdString();
    // An unchanged name is a success, but nothing is saved or signalled for it.
    if (judge->name == text) return true;
    judge->name = text;
    changed();
    return true;
}

bool Judges::set_boats(int32_t number, std::vector<int32_t> watched) {
    event::JudgeEntry* judge = find(number);
    std::optional<std::vector<int32_t>> list = boat_list(std::move(watched));
    if (!judge || !list) return false;
    // Both lists are sorted and free of repeats, so a mere reordering is no change: {2, 1} for a
    // judge who has {1, 2} saves nothing.
    if (judge->boats == *list) return true;
    judge->boats = std::move(*list);
    changed();
    return true;
}

void Judges::set_keyboard_boats(const std::array<bool, 13>& keyboard) {
    std::array<bool, 13> boats = keyboard;
    boats[0] = false;
    if (setup_.keyboard == boats) return;
    setup_.keyboard = boats;
    changed();
}

void Judges::set_majority(bool majority) {
    if (setup_.majority == majority) return;
    setup_.majority = majority;
    changed();
}

bool Judges::revoke(int32_t number) {
    const auto it = std::find_if(setup_.judges.begin(), setup_.judges.end(),
                                 [&](const event::JudgeEntry& j) { return j.number == number; });
    if (it == setup_.judges.end()) return false;
    setup_.judges.erase(it);
    connections_.erase(number);
    std::erase_if(told_, [&](const auto& told) { return told.first == number; });
    changed();
    // Sent last, when the judge has left the set-up and connection(number) already answers none.
    // next_number_ is untouched, so his number is not given to the next judge.
    emit connection_changed(number);
    return true;
}

void Judges::set_racer_names(RacerNames names) {
    names_ = std::move(names);
    republish();
}

void Judges::new_race() {
    told_.clear();
    // access() asks names_ again for each boat, so the pages get the names as they stand now.
    republish();
}

std::vector<web::JudgeAccess> Judges::access() const {
    std::vector<web::JudgeAccess> out;
    out.reserve(setup_.judges.size());
    for (const event::JudgeEntry& judge : setup_.judges) {
        web::JudgeAccess a;
        a.judge = judge.number;
        a.token = judge.token;
        a.title = judge_title(judge).toStdString();
        a.boats = judge.boats;
        // boat_names runs parallel to boats: an entry is pushed even when there is no source of
        // names, so one index means one boat in both.
        for (int32_t boat : judge.boats) a.boat_names.push_back(names_ ? names_(boat) : "");
        out.push_back(std::move(a));
    }
    return out;
}

void Judges::republish() {
    if (links_.serve) links_.serve(access());
}

void Judges::push_stations() {
    // The list is built whole from setup_ on each call, so a revoked judge drops out simply by not
    // being in it.
    std::vector<StationSetup> stations;
    stations.reserve(setup_.judges.size());
    for (const event::JudgeEntry& judge : setup_.judges) {
        stations.push_back(StationSetup{judge.number, judge_station_name(judge), judge.boats});
    }
    stations_.set_stations(std::move(stations));
    stations_.set_keyboard_boats(setup_.keyboard);
    stations_.set_rule(setup_.majority ? stations::MergeRule::majority : stations::MergeRule::any);
}

void Judges::changed() {
    touched_ = true;
    // The counter goes back into the set-up before the save, so the number of a judge since
    // revoked stays used up after a reload.
    setup_.next_number = next_number_;
    push_stations();
    republish();
    if (links_.save) links_.save(setup_);
    // Emitted last, so a listener such as the window's sync reads a set-up already handed to the
    // stations and the server.
    emit setup_changed();
}

JudgeConnection Judges::connection(int32_t number) const {
    const auto it = connections_.find(number);
    return it == connections_.end() ? JudgeConnection::none : it->second;
}

void Judges::post_notice(web::JudgeNotice notice) {
    // The notice moves into the closure and waits in the event queue of this object's thread. As
    // `this` is the call's context, Qt drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, notice = std::move(notice)] { take_notice(notice); }, Qt::QueuedConnection);
}

void Judges::notice(const event::JudgeEntry& judge, const QString& text) {
    const QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) +
                         judge_label(judge) + QStringLiteral(": ") + text;
    // Kept as well as emitted: a window built later fills its text from notices_, while the signal
    // carries only the new line.
    notices_.push_back(line);
    while (notices_.size() > kept_notices) notices_.pop_front();
    emit noticed(line);
}

void Judges::refusal(const event::JudgeEntry& judge, const QString& cause, int32_t boat) {
    // emplace reports whether the pair is new. The boat is no part of it, so the same cause on
    // another boat is not told again until the pair is cleared.
    if (!told_.emplace(judge.number, cause).second) return;
    notice(judge, QStringLiteral("отклонено: ") + cause +
                      (boat ? QStringLiteral(" (лодка %1)").arg(boat) : QString()));
}

void Judges::take_report(const web::JudgeNotice& notice) {
    web::JudgeAnswer answer;
    answer.judge = notice.judge;
    answer.sequence = notice.sequence;
    // this-> is needed because the local variable hides the method of the same name.
    const event::JudgeEntry* judge = this->judge(notice.judge);
    // A revoked judge's page may still be open for a moment: it counts nowhere.
    const ReportVerdict verdict =
        judge
            ? stations_.report(stations::StationReport{notice.judge, notice.boat, notice.moment_ms,
                                                       notice.uncertainty_ms, notice.sequence})
            : ReportVerdict::unknown_station;
    answer.taken = verdict == ReportVerdict::taken;
    answer.reason = refusal_reason(verdict);
    if (answer.taken) {
        // Taken is said only once the race's journal holds the tap: a crash then loses no tap
        // the judge was told counted.
        stations_.after_journal([this, answer] {
            if (links_.answer) links_.answer(answer);
        });
    } else if (links_.answer) {
        // A refused tap has no journal entry to wait for, so its page is answered at once.
        links_.answer(answer);
    }
    // With the judge gone there is no entry to name in a notice, so only the page hears of that
    // refusal.
    if (judge && !answer.taken) refusal(*judge, QString::fromStdString(answer.reason), notice.boat);
}

void Judges::take_notice(const web::JudgeNotice& notice) {
    // A station taken over shows on its boats' lap sheets too.
    if (notice.kind == web::JudgeNoticeKind::taken_over) {
        if (const event::JudgeEntry* judge = this->judge(notice.judge)) {
            stations_.station_note(
                notice.judge,
                judge_label(*judge) + QStringLiteral(": ссылку открыли на другом устройстве"));
        }
    }
    // Reports leave before the lookup below because take_report answers even a judge no longer in
    // the set-up; the other kinds are dropped for him.
    if (notice.kind == web::JudgeNoticeKind::report) return take_report(notice);
    const event::JudgeEntry* judge = this->judge(notice.judge);
    if (!judge) return;
    switch (notice.kind) {
        case web::JudgeNoticeKind::refused:
            refusal(*judge, QString::fromStdString(notice.detail));
            // A refusal does not alter how the page stands, so this returns past the
            // connection_changed at the end.
            return;
        case web::JudgeNoticeKind::connected:
            connections_[judge->number] = JudgeConnection::connected;
            this->notice(*judge, QStringLiteral("страница подключена"));
            break;
        case web::JudgeNoticeKind::taken_over: {
            connections_[judge->number] = JudgeConnection::taken_over;
            // The text is also the key put into told_ below, beside the refusal causes, so the box
            // may appear again once that set is cleared.
            const QString text =
                QStringLiteral("ссылку открыли на другом устройстве, прежняя страница отключена");
            this->notice(*judge, text);
            // Someone else may hold the judge's link: the operator hears of it even with the
            // window closed, once a race, in a box that takes no key.
            if (told_.emplace(judge->number, text).second) {
                platform::show_notice(judge_title(*judge) + QStringLiteral(": ") + text + '.');
            }
            break;
        }
        case web::JudgeNoticeKind::disconnected:
            connections_[judge->number] = JudgeConnection::none;
            this->notice(*judge, QStringLiteral("страница закрыта"));
            break;
        // take_notice has already passed reports to take_report, so the switch does not meet this
        // kind.
        case web::JudgeNoticeKind::report:
            return;
    }
    emit connection_changed(judge->number);
}

}  // namespace board
