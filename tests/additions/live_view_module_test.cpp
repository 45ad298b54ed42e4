// The live view as the program gets it, on a headless board: its stand-ins on the board's menu
// before the module is loaded, the module's own items in their place after, switched on from
// the menu in a running race; and the judges' set-up kept in the race day's store, or nowhere.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "additions/live_view/judges.h"
#include "additions/live_view/judges_wiring.h"
#include "additions/live_view/live_view.h"
#include "additions/live_view/live_view_launch.h"
#include "board/addition_shelf.h"
#include "board/board_menu.h"
#include "board/judges_store.h"
#include "tests/additions/live_view_fixture.h"
#include "tests/board/scoreboard_fixture.h"
#include "tests/web/loopback_client.h"

namespace scoreboard_test {
namespace {

using namespace std::chrono_literals;

// What a menu item shows: its text, its keys, whether it is a switch, on, greyed.
struct Item {
    QString text;
    QString keys;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    // EXPECT_EQ on two vectors of Item needs this operator. It compares all five fields, so a
    // changed shortcut or a greyed item fails the test just as a changed text does.
    bool operator==(const Item&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Item's namespace. Without
// it a failed comparison would print the raw bytes of the struct. The flags are printed only where
// they differ from an ordinary enabled item.
void PrintTo(const Item& item, std::ostream* out) {
    *out << '"' << item.text.toStdString() << "\" keys \"" << item.keys.toStdString() << '"'
         << (item.checkable ? " checkable" : "") << (item.checked ? " checked" : "")
         << (item.enabled ? "" : " greyed");
}

std::vector<Item> shown(const QMenu& menu) {
    std::vector<Item> items;
    for (const QAction* action : menu.actions()) {
        // A section's title is a separator that carries text, so it keeps that text here. Only a
        // separator with no text is written as "---".
        items.push_back({action->isSeparator() && action->text().isEmpty() ? QStringLiteral("---")
                                                                           : action->text(),
                         action->shortcut().toString(), action->isCheckable(), action->isChecked(),
                         action->isEnabled()});
    }
    return items;
}

// The race day's store of the judges' set-up: every save kept, every read answered when the
// test says.
class FakeJudgesStore final : public board::JudgesStore {
  public:
    void save_judges(const event::JudgeSetup& setup) override { saved.push_back(setup); }
    // Keeps the request and calls nothing back, so a test decides what happens between the
    // question and its answer.
    void load_judges(QObject* context,
                     std::function<void(const event::JudgeSetup&)> kept) override {
        reads.push_back({context, std::move(kept)});
    }
    // Calls the callbacks in the order they were asked for. The QPointer turns null when its
    // context object is destroyed, and that request is then skipped, so a callback does not run
    // for an object that is gone. Requests stay in the list, so a second answer would reach them
    // again.
    void answer(const event::JudgeSetup& setup) {
        for (auto& [context, kept] : reads) {
            if (context) kept(setup);
        }
    }

    std::vector<event::JudgeSetup> saved;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const event::JudgeSetup&)>>> reads;
};

// The kept set-up the tests answer with. Its judge has boats 1 and 2, unlike the command line's 3
// and 5, so a test can tell which set-up won; the next number, 5, follows the judge's own 4.
event::JudgeSetup one_judge() {
    event::JudgeSetup setup;
    setup.judges = {{4, "Орлов", std::string(32, 'a'), {1, 2}}};
    setup.next_number = 5;
    return setup;
}

class LiveViewModuleTest : public ScoreboardTest {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        // The program's own settings, in the test run's folder: off, on a port the system picks.
        QSettings settings = board::live_view_settings::settings();
        // A test that switches the view on leaves this key set in the same settings. Removing it
        // gives the next test a view nobody has chosen yet, whatever ran before.
        settings.remove(board::live_view_settings::on_key);
        settings.setValue(board::live_view_settings::port_key, 0);
    }
    // The shelf as the program fills it for the view: its section between the others'.
    void make_shelf(const board::AppOptions& options = {}) {
        form->board_menu->begin_section(QStringLiteral("День гонок"));
        form->board_menu->menu()->addAction(QStringLiteral("Участники дня…"));
        shelf = new board::AdditionShelf(*form, options, QStringLiteral(LIVE_VIEW_MODULE_FOLDER));
        shelf->add(board::live_view_launch());
        form->board_menu->begin_section(QStringLiteral("Звук"));
        form->board_menu->menu()->addAction(QStringLiteral("Сигнал на каждое нажатие"));
    }
    // Looked up afresh at each call, because there is no view until the shelf has loaded the
    // module; until then this is null.
    board::LiveView* view() const { return form->findChild<board::LiveView*>(); }
    // The item of that text, not a section's title.
    QAction* item(const QString& text) const {
        for (QAction* action : form->board_menu->menu()->actions()) {
            if (!action->isSeparator() && action->text() == text) return action;
        }
        return nullptr;
    }
    // Needs a view that is on: both the view and its server are used without a check for null.
    nlohmann::json state() { return live_state(view()->server()->port()); }

    board::AdditionShelf* shelf = nullptr;
};

TEST_F(LiveViewModuleTest, TheMenuLooksTheSameBeforeAndAfterTheModuleIsLoaded) {
    make_shelf();
    const std::vector<Item> before = shown(*form->board_menu->menu());
    EXPECT_EQ(view(), nullptr) << "nothing of the view before it is switched on";
    EXPECT_FALSE(shelf->is_on(QStringLiteral("live_view")));

    ASSERT_TRUE(shelf->switch_on(QStringLiteral("live_view")))
        << shelf->failure(QStringLiteral("live_view")).toStdString();
    pump_for(20);  // the stand-ins are deleted later
    ASSERT_NE(view(), nullptr);
    EXPECT_FALSE(view()->is_on()) << "loading is not switching on";
    EXPECT_EQ(shown(*form->board_menu->menu()), before);
    // Indexes 2 to 6, the five entries of the view's section: separator, title, switch, address,
    // judges. The entries before them belong to the day's section, so another item added there in
    // make_shelf() moves this range.
    const std::vector<Item> section(before.begin() + 2, before.begin() + 7);
    // text, keys, checkable, checked, enabled
    const std::vector<Item> expected{
        {QStringLiteral("---"), {}, false, false, true},
        {QStringLiteral("Просмотр в сети"), {}, false, false, true},
        {QStringLiteral("Просмотр в сети"), {}, true, false, true},
        {QStringLiteral("Адрес и QR-код…"), {}, false, false, false},
        {QStringLiteral("Судьи…"), QStringLiteral("Ctrl+J"), false, false, true}};
    EXPECT_EQ(section, expected);
    EXPECT_EQ(item(QStringLiteral("Просмотр в сети")), view()->toggle_action);
    EXPECT_EQ(item(QStringLiteral("Адрес и QR-код…")), view()->address_action);
}

// The three crossings are counted while there is no view at all, so the first state served must
// come from what the board already holds. The crossing after that shows that the view also follows
// later changes.
TEST_F(LiveViewModuleTest, SwitchedOnFromTheMenuInARunningRaceShowsTheRaceSoFar) {
    board::EntryNames names;
    names.entry_name = [](int32_t racer) {
        return racer == 2 ? QStringLiteral("Петров") : QString();
    };
    make_shelf();
    // Set before the module is loaded, so the name can reach the page only if the shelf hands the
    // source on to the view it makes later.
    shelf->set_entry_source(names);
    drive_to(Situation::running);
    // Each crossing counted before the clock moves on, so that a failure says which one the
    // board did not count.
    const auto cross_at = [this](int k, int32_t race_ms, int32_t laps) {
        // The clock is set before the key is pressed, so that the crossing gets this time. race_ms
        // counts from the start of the race, not from the clock's zero.
        clock.set(form->race.race_start_ms.load() + race_ms);
        press_f_key(k);
        // A fatal assertion returns from the lambda alone, so after a failure here the test body
        // still goes on to its next step.
        ASSERT_TRUE(pump_until([&] { return !racer(k).pending && racer(k).laps == laps; }))
            << "racer " << k << "'s crossing at " << race_ms << " ms: " << racer(k).laps << " laps";
    };
    // Racer 2 crosses at 20 s and at 45 s, so the second lap is 45 - 20 = 25 s, which the page
    // writes as "25,00". Racer 1's first crossing at 45 s makes one lap.
    cross_at(2, 20'000, 1);
    cross_at(2, 45'000, 2);
    cross_at(1, 45'000, 1);

    QAction* stand_in = item(QStringLiteral("Просмотр в сети"));
    ASSERT_NE(stand_in, nullptr);
    stand_in->trigger();
    ASSERT_TRUE(pump_until([&] { return view() != nullptr && view()->is_on(); }));
    EXPECT_TRUE(view()->toggle_action->isChecked());
    EXPECT_TRUE(board::live_view_settings::settings()
                    .value(board::live_view_settings::on_key, false)
                    .toBool())
        << "the choice is remembered as the view's own item remembers it";
    // Asks again until the whole state fits, since the board's changes arrive through the event
    // loop. The discarded check must stay first: indexing an answer that did not parse as an
    // object throws. The racers' list counts from 0, so index 1 is racer 2.
    EXPECT_TRUE(pump_until([&] {
        const nlohmann::json s = state();
        return !s.is_discarded() && s["state"] == "running" && s["racers"][0]["laps"] == 1 &&
               s["racers"][1]["laps"] == 2 && s["racers"][1]["name"] == "Петров" &&
               s["racers"][1]["last_lap"] == "25,00";
    })) << state().dump();

    // And for the rest of the race.
    cross_at(1, 60'000, 2);
    EXPECT_TRUE(pump_until([&] {
        const nlohmann::json s = state();
        return !s.is_discarded() && s["racers"][0]["laps"] == 2;
    })) << state().dump();
}

TEST_F(LiveViewModuleTest, OnAtStartByTheCommandLineOrTheRememberedChoice) {
    struct Case {
        const char* what;
        std::optional<int> web_port;
        std::vector<std::vector<int32_t>> judges;
        bool remembered;
        bool on;
    };
    // The "--web-port" row gives port 0 on purpose: the option counts because it is present, so a
    // check of its value as true or false would fail here.
    const Case cases[] = {{"nothing asks", std::nullopt, {}, false, false},
                          {"--web-port", 0, {}, false, true},
                          {"--judge", std::nullopt, {{1, 2}}, false, true},
                          {"remembered", std::nullopt, {}, true, true}};
    for (const Case& c : cases) {
        // Written for each row, false included, so that one row's choice does not carry over to
        // the next.
        board::live_view_settings::settings().setValue(board::live_view_settings::on_key,
                                                       c.remembered);
        board::AppOptions options;
        options.web_port = c.web_port;
        options.judges = c.judges;
        EXPECT_EQ(board::live_view_settings::on_at_start(options), c.on) << c.what;
    }
}

TEST_F(LiveViewModuleTest, JudgesAreKeptInTheShelfsStoreAskedOnlyOnceLoaded) {
    FakeJudgesStore store;
    make_shelf();
    shelf->set_judges_store(&store);
    // Gives a request put off to the event loop the time to arrive; without this wait the empty
    // list would prove less.
    pump_for(20);
    EXPECT_TRUE(store.reads.empty()) << "a view left off never asks the store";

    ASSERT_TRUE(shelf->switch_on(QStringLiteral("live_view")));
    ASSERT_EQ(store.reads.size(), 1u);
    board::Judges* judges = view()->findChild<board::Judges*>();
    ASSERT_NE(judges, nullptr);
    store.answer(one_judge());
    EXPECT_EQ(judges->setup(), one_judge()) << "the day's kept set-up is taken once read";
    EXPECT_TRUE(store.saved.empty()) << "taking the kept set-up is no change of it";
}

class JudgesWiringTest : public ScoreboardTest {
  protected:
    // Here the view is made directly, with no shelf and no module, so install_judges_on() is
    // tested by itself on the same board.
    void SetUp() override {
        ScoreboardTest::SetUp();
        view = test_live_view(*form, folder);
    }
    board::LiveView* view = nullptr;
};

TEST_F(JudgesWiringTest, CommandLinesJudgesStandAgainstTheKeptSetUpAndAreKept) {
    FakeJudgesStore store;
    board::AppOptions options;
    options.web_port = 0;
    options.judges = {{3, 5}};
    board::Judges* judges = board::install_judges_on(*form, *view, options, &store);
    ASSERT_NE(judges, nullptr);
    store.answer(one_judge());
    // One judge and not two: the kept set-up is neither merged in nor put in place of the command
    // line's, though its answer comes later.
    ASSERT_EQ(judges->setup().judges.size(), 1u);
    EXPECT_EQ(judges->setup().judges[0].boats, (std::vector<int32_t>{3, 5}));
    ASSERT_EQ(store.saved.size(), 1u) << "this run's judges are the day's set-up from now on";
    EXPECT_EQ(store.saved[0], judges->setup());
}

TEST_F(JudgesWiringTest, ASetUpChangedBeforeTheKeptOneIsReadStandsAndIsKept) {
    FakeJudgesStore store;
    board::Judges* judges = board::install_judges_on(*form, *view, {}, &store);
    ASSERT_NE(judges, nullptr);
    ASSERT_EQ(store.reads.size(), 1u);
    // The change falls between the question and the answer. Were the late answer taken, the judge
    // just added would be lost.
    judges->add_judge();
    const event::JudgeSetup changed = judges->setup();
    store.answer(one_judge());
    EXPECT_EQ(judges->setup(), changed);
    // Looks at the last save and not at their number, as what matters is what the day's store ends
    // up with.
    ASSERT_FALSE(store.saved.empty());
    EXPECT_EQ(store.saved.back(), changed);
}

TEST_F(JudgesWiringTest, WithoutAStoreTheJudgesAreServedAndChangedAllTheSame) {
    board::AppOptions options;
    options.web_port = 0;
    options.judges = {{3, 5}};
    board::Judges* judges = board::install_judges_on(*form, *view, options, nullptr);
    ASSERT_NE(judges, nullptr);
    // One judge from the command line and one added make two, and access() must then list both
    // with no store behind them.
    judges->add_judge();
    ASSERT_EQ(judges->setup().judges.size(), 2u);
    ASSERT_TRUE(view->switch_on());
    EXPECT_EQ(judges->access().size(), 2u);
}

}  // namespace
}  // namespace scoreboard_test
