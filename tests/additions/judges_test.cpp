// The judges' side of the live view against fakes of the board's merged count, the server and
// the store: the set-up's numbers and secrets, what each change hands on, and what the pages'
// notices become.
#include "additions/live_view/judges.h"

#include <QRegularExpression>
#include <QThread>
#include <set>
#include <thread>
#include <tuple>

#include "tests/additions/fake_stations.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

using board::ReportVerdict;

// The set-up as the board's count last had it: "id name boats" per station.
std::vector<std::string> station_lines(const std::vector<board::StationSetup>& stations) {
    std::vector<std::string> out;
    for (const board::StationSetup& s : stations) {
        // A name may hold a number itself: in "2 судья 2 1 3" the station is 2, its name is "судья
        // 2" and its boats are 1 and 3.
        std::string line = std::to_string(s.id) + " " + s.name.toStdString();
        for (int32_t b : s.boats) line += " " + std::to_string(b);
        out.push_back(line);
    }
    return out;
}

class JudgesTest : public ScoreboardTest {
  protected:
    // Hands Judges its ways out to the server and the store, with what goes out recorded in the
    // fixture. load reads kept when it is called, so a test that wants a stored set-up fills kept
    // before make().
    board::JudgesLinks links() {
        board::JudgesLinks l;
        l.serve = [this](std::vector<web::JudgeAccess> a) { served.push_back(std::move(a)); };
        l.answer = [this](web::JudgeAnswer a) { answers.push_back(std::move(a)); };
        l.load = [this] { return kept; };
        l.save = [this](const event::JudgeSetup& s) { saved.push_back(s); };
        return l;
    }
    std::unique_ptr<board::Judges> make() {
        return std::make_unique<board::Judges>(stations, links());
    }
    web::JudgeNotice tap(int32_t judge, int32_t boat, uint64_t sequence) {
        web::JudgeNotice n;
        n.kind = web::JudgeNoticeKind::report;
        n.judge = judge;
        n.boat = boat;
        n.sequence = sequence;
        n.moment_ms = 36'012'345;
        n.uncertainty_ms = 40;
        return n;
    }
    // For notices that are not taps: boat, sequence and moment stay at their defaults, and detail
    // carries the text a refusal is told with.
    static web::JudgeNotice of_kind(web::JudgeNoticeKind kind, int32_t judge,
                                    std::string detail = {}) {
        web::JudgeNotice n;
        n.kind = kind;
        n.judge = judge;
        n.detail = std::move(detail);
        return n;
    }

    FakeStations stations;
    std::optional<event::JudgeSetup> kept;
    // One entry per call, each the full list of judges, so back() is what the server would have in
    // force.
    std::vector<std::vector<web::JudgeAccess>> served;
    std::vector<web::JudgeAnswer> answers;
    std::vector<event::JudgeSetup> saved;
};

// Three judges get 1, 2 and 3. After 3 and 2 are revoked the highest left is 1, yet the next is 4:
// the number comes from a running counter, not from the judges present, so one number doesn't come
// to mean two judges.
TEST_F(JudgesTest, NumbersAreNeverGivenTwiceAndEachLinkHasAFreshSecret) {
    auto judges = make();
    EXPECT_EQ(judges->add_judge(), 1);
    EXPECT_EQ(judges->add_judge(QStringLiteral("  Иванов ")), 2);
    EXPECT_EQ(judges->add_judge(), 3);
    EXPECT_EQ(judges->judge(2)->name, "Иванов");
    ASSERT_TRUE(judges->revoke(3));
    ASSERT_TRUE(judges->revoke(2));
    EXPECT_FALSE(judges->revoke(2));
    EXPECT_EQ(judges->judge(2), nullptr);
    EXPECT_EQ(judges->add_judge(), 4) << "a revoked judge's number is not given again";
    ASSERT_EQ(judges->setup().judges.size(), 2u);
    EXPECT_EQ(judges->setup().judges[0].number, 1);
    EXPECT_EQ(judges->setup().judges[1].number, 4);

    // A token is 32 lowercase hexadecimal digits, which is room for 128 bits, so even one repeat
    // among the 200 drawn below would mean the source is not random enough.
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    std::set<std::string> tokens;
    for (int i = 0; i < 200; ++i) {
        const std::string token = board::new_judge_token();
        EXPECT_TRUE(hex.match(QString::fromStdString(token)).hasMatch()) << token;
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 200u);
    for (const event::JudgeEntry& j : judges->setup().judges) {
        EXPECT_TRUE(hex.match(QString::fromStdString(j.token)).hasMatch()) << j.token;
    }
    EXPECT_NE(judges->setup().judges[0].token, judges->setup().judges[1].token);
}

// Construction alone brings the kept set-up into force: load is asked, the board's count and the
// server are told once each, and the store, which it came from, gets nothing.
TEST_F(JudgesTest, KeptSetUpIsInForceAtOnceAndNumbersGoOnAfterItsHighest) {
    event::JudgeSetup setup;
    setup.judges = {{2, "", std::string(32, 'a'), {1, 3}},
                    {5, "Петрова", std::string(32, 'b'), {3}}};
    setup.keyboard[3] = false;
    setup.majority = true;
    setup.next_number = 6;
    kept = setup;
    auto judges = make();
    EXPECT_EQ(judges->setup(), setup);
    EXPECT_TRUE(saved.empty()) << "what was kept is not saved again";
    ASSERT_EQ(stations.told.size(), 1u);
    // A judge without a name is called "судья 2" for the board and "Судья 2" in the title of his
    // page; the capital letter is the difference.
    EXPECT_EQ(station_lines(stations.told.back()),
              (std::vector<std::string>{"2 судья 2 1 3", "5 Петрова 3"}));
    EXPECT_EQ(stations.keyboards.back(), setup.keyboard);
    EXPECT_EQ(stations.rules.back(), stations::MergeRule::majority);
    ASSERT_EQ(served.size(), 1u);
    ASSERT_EQ(served.back().size(), 2u);
    EXPECT_EQ(served.back()[1].token, std::string(32, 'b'));
    EXPECT_EQ(served.back()[1].title, "Петрова");
    EXPECT_EQ(served.back()[0].title, "Судья 2");
    EXPECT_EQ(judges->add_judge(), 6);

    // This run's judges from the command line replace the kept ones.
    saved.clear();
    // Replaces the set-up whole: the counter starts again at 1, the boats 3 and 1 are sorted to 1
    // and 3, and the keyboard and majority kept before fall back to their defaults.
    judges->start_with({{3, 1}, {12}});
    ASSERT_EQ(judges->setup().judges.size(), 2u);
    EXPECT_EQ(judges->setup().judges[0].number, 1);
    EXPECT_EQ(judges->setup().judges[0].boats, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(judges->setup().judges[1].number, 2);
    EXPECT_FALSE(judges->setup().majority);
    EXPECT_EQ(judges->setup().keyboard, event::JudgeSetup{}.keyboard);
    ASSERT_EQ(saved.size(), 1u) << "one save for all of them";
    EXPECT_EQ(saved.back(), judges->setup());
    EXPECT_EQ(station_lines(stations.told.back()),
              (std::vector<std::string>{"1 судья 1 1 3", "2 судья 2 12"}));
}

TEST_F(JudgesTest, ASetUpReadLateTakesEffectUnlessTheSetUpWasChangedMeanwhile) {
    event::JudgeSetup setup;
    setup.judges = {{4, "", std::string(32, 'c'), {2}}};
    // Judges 5 to 8 were given and revoked earlier that day: their numbers stay theirs.
    setup.next_number = 9;
    // kept is still empty here, as when the store answers only after the judges were made; the
    // set-up then comes in through take_kept().
    auto judges = make();
    judges->take_kept(setup);
    EXPECT_EQ(judges->setup(), setup);
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(station_lines(stations.told.back()), (std::vector<std::string>{"4 судья 4 2"}));
    // Judge 4 is the highest present, so counting from the judges would give 5 here; the kept
    // counter gives 9 and moves on to 10.
    EXPECT_EQ(judges->add_judge(), 9);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back().next_number, 10) << "the store keeps where the numbers stand";
    // A second answer of the store, older than the operator's change, changes nothing.
    judges->take_kept(setup);
    EXPECT_EQ(judges->setup().judges.size(), 2u);
}

// Every change reaches the board's count, the server and the store exactly once, with the
// set-up as it now stands; what changes nothing reaches none of them.
TEST_F(JudgesTest, EachChangeIsHandedOnOnceAndANoChangeNotAtAll) {
    // The steps run in order on one Judges, each starting from what the ones before left, so a
    // step can't be moved or dropped without looking at those after it.
    auto judges = make();
    judges->set_racer_names([](int32_t boat) { return boat == 7 ? std::string("Сидоров") : ""; });
    std::array<bool, 13> no_seven = event::JudgeSetup{}.keyboard;
    no_seven[7] = false;
    struct Step {
        const char* name;
        // True when the call returned what the step expects, which is not the same as having
        // changed something: same_boats succeeds and changes nothing.
        std::function<bool()> change;
        bool changes;
    };
    const std::vector<Step> steps{
        {"add",
         [&] {
             // add_judge() tidies its list: 7, 2, 2, 15 becomes 2, 7, with the repeat and the boat
             // outside 1 to 12 left out.
             return judges->add_judge({}, {7, 2, 2, 15}) == 1;
         },
         true},
        {"add_named", [&] { return judges->add_judge(QStringLiteral("Орлов")) == 2; }, true},
        {"boats",
         [&] {
             return judges->set_boats(2, {7, 1});
         },
         true},
        {"same_boats",
         [&] {
             // Boats are compared after sorting, so 1, 7 is the list that 7, 1 already became.
             return judges->set_boats(2, {1, 7});
         },
         false},
        {"boat_13",
         [&] {
             // Where add_judge() drops a stray boat, set_boats() refuses the whole list, boat 1
             // included, and judge 2 keeps 1 and 7.
             return !judges->set_boats(2, {1, 13});
         },
         false},
        {"boat_0", [&] { return !judges->set_boats(1, {0}); }, false},
        {"unknown_judge", [&] { return !judges->set_boats(9, {1}); }, false},
        {"name", [&] { return judges->set_name(1, QStringLiteral("Лебедев")); }, true},
        {"same_name", [&] { return judges->set_name(1, QStringLiteral(" Лебедев ")); }, false},
        {"unnamed", [&] { return judges->set_name(1, {}); }, true},
        {"keyboard",
         [&] {
             judges->set_keyboard_boats(no_seven);
             return true;
         },
         true},
        {"same_keyboard",
         [&] {
             judges->set_keyboard_boats(no_seven);
             return true;
         },
         false},
        {"majority",
         [&] {
             judges->set_majority(true);
             return true;
         },
         true},
        {"revoke", [&] { return judges->revoke(1); }, true},
        {"revoke_again", [&] { return !judges->revoke(1); }, false},
    };
    for (const Step& step : steps) {
        // Counted anew at each step, so whatever was recorded before the loop doesn't matter.
        const size_t saves = saved.size(), pushes = stations.told.size(), serves = served.size();
        EXPECT_TRUE(step.change()) << step.name;
        const size_t n = step.changes ? 1 : 0;
        EXPECT_EQ(saved.size(), saves + n) << step.name;
        EXPECT_EQ(stations.told.size(), pushes + n) << step.name;
        // Compared with pushes too: the stations, the keyboard boats and the rule are handed over
        // together, so their three counts stay equal.
        EXPECT_EQ(stations.keyboards.size(), pushes + n) << step.name;
        EXPECT_EQ(stations.rules.size(), pushes + n) << step.name;
        EXPECT_EQ(served.size(), serves + n) << step.name;
        if (!step.changes) continue;
        EXPECT_EQ(saved.back(), judges->setup()) << step.name;
        EXPECT_EQ(stations.keyboards.back(), judges->setup().keyboard) << step.name;
        // The sizes are asserted first because the loop below indexes both lists by the judge's
        // place in the set-up.
        ASSERT_EQ(served.back().size(), judges->setup().judges.size()) << step.name;
        ASSERT_EQ(stations.told.back().size(), judges->setup().judges.size()) << step.name;
        for (size_t i = 0; i < served.back().size(); ++i) {
            const event::JudgeEntry& j = judges->setup().judges[i];
            EXPECT_EQ(served.back()[i].judge, j.number) << step.name;
            EXPECT_EQ(served.back()[i].token, j.token) << step.name;
            EXPECT_EQ(served.back()[i].boats, j.boats) << step.name;
            EXPECT_EQ(stations.told.back()[i].id, j.number) << step.name;
            EXPECT_EQ(stations.told.back()[i].boats, j.boats) << step.name;
        }
    }
    // Where the steps left it.
    ASSERT_EQ(judges->setup().judges.size(), 1u);
    EXPECT_EQ(judges->setup().judges[0].number, 2);
    EXPECT_EQ(station_lines(stations.told.back()), (std::vector<std::string>{"2 Орлов 1 7"}));
    EXPECT_EQ(served.back()[0].title, "Орлов");
    // boat_names runs parallel to boats 1 and 7; a boat without a racer keeps its place with an
    // empty text.
    EXPECT_EQ(served.back()[0].boat_names, (std::vector<std::string>{"", "Сидоров"}));
    EXPECT_EQ(stations.rules.back(), stations::MergeRule::majority);
    EXPECT_FALSE(saved.back().keyboard[7]);
    EXPECT_TRUE(saved.back().majority);
    // The first judge's boats went in ascending, once each, the stray one dropped.
    EXPECT_EQ(saved[0].judges[0].boats, (std::vector<int32_t>{2, 7}));
}

TEST_F(JudgesTest, NamesAndAServerComingOnAreServedWithoutASave) {
    auto judges = make();
    judges->add_judge({}, {1, 2});
    const size_t saves = saved.size();
    judges->set_racer_names([](int32_t boat) { return "лодка-" + std::to_string(boat); });
    EXPECT_EQ(served.back()[0].boat_names, (std::vector<std::string>{"лодка-1", "лодка-2"}));
    judges->republish();
    // Neither republishing nor a new race makes a new secret, so a link already given out stays
    // the same.
    judges->new_race();
    EXPECT_EQ(served.back()[0].token, judges->setup().judges[0].token);
    EXPECT_EQ(saved.size(), saves);
}

// A tap goes to the board's count as the judge's station and its verdict back to his page.
TEST_F(JudgesTest, TapIsReportedAndItsVerdictAnswered) {
    auto judges = make();
    judges->add_judge({}, {4});
    // The verdict, whether the page is told the tap was taken, and the reason it is given; the
    // reason is empty just for taken.
    const std::tuple<ReportVerdict, bool, std::string> cases[] = {
        {ReportVerdict::taken, true, ""},
        {ReportVerdict::not_running, false, "заезд не идёт"},
        {ReportVerdict::not_in_race, false, "лодка не в заезде"},
        {ReportVerdict::not_watched, false, "не ваша лодка"},
        {ReportVerdict::boat_closed, false, "лодка уже финишировала"},
        {ReportVerdict::before_start, false, "нажатие раньше старта"},
        {ReportVerdict::in_future, false, "время нажатия впереди часов"},
        {ReportVerdict::unknown_station, false, "ссылка судьи отозвана"},
    };
    uint64_t sequence = 10;
    for (const auto& [verdict, taken, reason] : cases) {
        // The fake returns this from report(), so it must be set before the tap is handed in.
        stations.verdict = verdict;
        // Sequences run from 11 to 18. The answer carries the same number back, which is how it
        // can be matched to its tap.
        judges->take_notice(tap(1, 4, ++sequence));
        ASSERT_FALSE(stations.reports.empty());
        const stations::StationReport& r = stations.reports.back();
        EXPECT_EQ(r.station, 1);
        EXPECT_EQ(r.boat, 4);
        EXPECT_EQ(r.moment_ms, 36'012'345);
        EXPECT_EQ(r.uncertainty_ms, 40);
        EXPECT_EQ(r.sequence, sequence);
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.back().judge, 1);
        EXPECT_EQ(answers.back().sequence, sequence);
        EXPECT_EQ(answers.back().taken, taken) << reason;
        EXPECT_EQ(answers.back().reason, reason);
        EXPECT_EQ(board::refusal_reason(verdict), reason);
    }
    EXPECT_EQ(answers.size(), std::size(cases));

    // A revoked judge's tap counts nowhere: the board's count never hears of it.
    judges->revoke(1);
    // The fake would now accept the tap, so the refusal checked below can only come from Judges
    // itself, which turns it down without reporting it.
    stations.verdict = ReportVerdict::taken;
    const size_t reports = stations.reports.size();
    judges->take_notice(tap(1, 4, 99));
    EXPECT_EQ(stations.reports.size(), reports);
    EXPECT_FALSE(answers.back().taken);
    EXPECT_EQ(answers.back().reason, "ссылка судьи отозвана");
}

// Lines begin with the time of day, which a test can't foresee, so they are matched by their end.
int count_ending(const std::deque<QString>& lines, const QString& tail) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const QString& l) { return l.endsWith(tail); }));
}

// What is remembered is the pair of judge and cause; the boat is not part of it. Judge 1 has two
// taps refused as not_running and two as not_watched, judge 2 has one not_running and two refused
// notices: seven refusals, four lines. The tap taken at the end adds none.
TEST_F(JudgesTest, RefusalIsToldOncePerJudgeAndCauseInEachRace) {
    auto judges = make();
    judges->add_judge({}, {1});
    judges->add_judge(QStringLiteral("Орлов"), {2});
    std::vector<QString> told;
    QObject::connect(judges.get(), &board::Judges::noticed,
                     [&](const QString& line) { told.push_back(line); });
    stations.verdict = ReportVerdict::not_running;
    judges->take_notice(tap(1, 1, 1));
    judges->take_notice(tap(1, 1, 2));
    judges->take_notice(tap(2, 2, 1));
    stations.verdict = ReportVerdict::not_watched;
    judges->take_notice(tap(1, 5, 3));
    judges->take_notice(tap(1, 6, 4));
    judges->take_notice(of_kind(web::JudgeNoticeKind::refused, 2, "слишком много сообщений"));
    judges->take_notice(of_kind(web::JudgeNoticeKind::refused, 2, "слишком много сообщений"));
    stations.verdict = ReportVerdict::taken;
    judges->take_notice(tap(1, 1, 5));
    // Six taps: three not_running, two not_watched and one taken. The two refused notices are not
    // taps and get no answer.
    EXPECT_EQ(answers.size(), 6u) << "every tap is answered, told or not";

    // A reference to the live list, so the line told after new_race() shows up in it below.
    const auto& lines = judges->notices();
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(told.size(), 4u);
    EXPECT_EQ(count_ending(lines, QStringLiteral("судья 1: отклонено: заезд не идёт (лодка 1)")),
              1);
    EXPECT_EQ(
        count_ending(lines, QStringLiteral("судья 2 (Орлов): отклонено: заезд не идёт (лодка 2)")),
        1);
    EXPECT_EQ(count_ending(lines, QStringLiteral("судья 1: отклонено: не ваша лодка (лодка 5)")),
              1);
    EXPECT_EQ(
        count_ending(lines, QStringLiteral("судья 2 (Орлов): отклонено: слишком много сообщений")),
        1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d "))
                    .match(lines.front())
                    .hasMatch())
        << lines.front().toStdString();

    // The next race tells them again.
    judges->new_race();
    // new_race() forgets what was told but keeps the lines, so the count goes from 1 to 2.
    stations.verdict = ReportVerdict::not_running;
    judges->take_notice(tap(1, 1, 6));
    EXPECT_EQ(count_ending(lines, QStringLiteral("судья 1: отклонено: заезд не идёт (лодка 1)")),
              2);
}

// Follows one page through connected, taken_over twice and disconnected. The second taken_over
// signals connection_changed again but opens no second box, so changed ends with four entries and
// messages with one.
TEST_F(JudgesTest, PagesConnectionIsFollowedAndATakeOverSaidInABoxThatTakesNoKey) {
    auto judges = make();
    judges->add_judge({}, {1});
    std::vector<int32_t> changed;
    QObject::connect(judges.get(), &board::Judges::connection_changed,
                     [&](int32_t n) { changed.push_back(n); });
    EXPECT_EQ(judges->connection(1), board::JudgeConnection::none);
    judges->take_notice(of_kind(web::JudgeNoticeKind::connected, 1));
    EXPECT_EQ(judges->connection(1), board::JudgeConnection::connected);
    judges->take_notice(of_kind(web::JudgeNoticeKind::taken_over, 1));
    EXPECT_EQ(judges->connection(1), board::JudgeConnection::taken_over);
    judges->take_notice(of_kind(web::JudgeNoticeKind::taken_over, 1));
    ASSERT_EQ(messages.size(), 1u) << "once a race";
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Судья 1: ссылку открыли на другом устройстве")))
        << messages[0].toStdString();
    judges->take_notice(of_kind(web::JudgeNoticeKind::disconnected, 1));
    EXPECT_EQ(judges->connection(1), board::JudgeConnection::none);
    EXPECT_EQ(changed, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(board::connection_text(board::JudgeConnection::none), QStringLiteral("нет страницы"));
    EXPECT_EQ(board::connection_text(board::JudgeConnection::connected),
              QStringLiteral("подключён"));
    EXPECT_EQ(board::connection_text(board::JudgeConnection::taken_over),
              QStringLiteral("перехвачен другим устройством"));
    const auto& lines = judges->notices();
    EXPECT_EQ(count_ending(lines, QStringLiteral("судья 1: страница подключена")), 1);
    EXPECT_EQ(count_ending(lines, QStringLiteral("судья 1: страница закрыта")), 1);

    // A judge not in the set-up is no one's state.
    judges->take_notice(of_kind(web::JudgeNoticeKind::connected, 7));
    EXPECT_EQ(judges->connection(7), board::JudgeConnection::none);
    // Connected again first, so the none after revoke() comes from the revoking and not from the
    // earlier disconnect.
    judges->take_notice(of_kind(web::JudgeNoticeKind::connected, 1));
    judges->revoke(1);
    EXPECT_EQ(judges->connection(1), board::JudgeConnection::none);
}

// The server's thread posts; the board's count is told on the UI thread, in the order posted.
TEST_F(JudgesTest, NoticesPostedFromAnotherThreadArriveOnTheUiThreadInOrder) {
    auto judges = make();
    judges->add_judge({}, {3});
    std::vector<bool> on_ui_thread;
    stations.verdict = ReportVerdict::taken;
    // Connected without a receiver object, so the lambda runs in the thread that emits; comparing
    // that with the thread judges lives in shows where the notice was really handled.
    QObject::connect(judges.get(), &board::Judges::connection_changed, [&](int32_t) {
        on_ui_thread.push_back(QThread::currentThread() == judges->thread());
    });
    std::thread server([&] {
        judges->post_notice(of_kind(web::JudgeNoticeKind::connected, 1));
        for (uint64_t s = 1; s <= 50; ++s) judges->post_notice(tap(1, 3, s));
    });
    // Joined before the UI thread handles events again, so post_notice() must return without
    // waiting for it; a blocking hand-over would hang here.
    server.join();
    ASSERT_TRUE(pump_until([&] { return answers.size() == 50; }));
    EXPECT_EQ(on_ui_thread, std::vector<bool>{true});
    // The fake records reports in arrival order, so place s - 1 holding sequence s shows that none
    // was lost, repeated or overtaken.
    for (uint64_t s = 1; s <= 50; ++s) EXPECT_EQ(stations.reports[s - 1].sequence, s);
    EXPECT_EQ(judges->connection(1), board::JudgeConnection::connected);
}

}  // namespace
}  // namespace scoreboard_test
