// The window "Судьи" on a headless board: built from a set-up, each tick a change of it, the
// links and codes while the live view is on (its server on loopback), its hint while it is off,
// and the room's menu item, shortcut and start-up lines.
#include "additions/live_view/judges_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <cstdio>
#include <functional>

#include "additions/live_view/judges.h"
#include "additions/live_view/judges_addition.h"
#include "additions/live_view/live_view.h"
#include "additions/live_view/live_view_window.h"
#include "board/board_menu.h"
#include "tests/additions/fake_stations.h"
#include "tests/additions/live_view_fixture.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// Drives the window by its own widgets and reads the effect at both ends: in the judges' set-up,
// and in what the wiring and the fake stations were handed. SetUp makes the live view alone. The
// judges come with install(), which a test calls after it has filled `kept` and its options; until
// then `judges` and `window` are null.
class JudgesWindowTest : public ScoreboardTest {
  protected:
    void SetUp() override {
        // The base goes first, because the view is built on its form.
        ScoreboardTest::SetUp();
        view = test_live_view(*form, folder);
    }
    board::JudgesRoom install(const board::AppOptions& options = {}) {
        board::JudgesWiring wiring;
        // The three functions stand in for storage and for the server. They capture the fixture,
        // so what they record outlives install() and can be read at any later point of the test.
        wiring.load = [this] { return kept; };
        // Appended, not overwritten: the length of `saved` is the number of saves, which is how
        // the tests tell one save from several or from none.
        wiring.save = [this](const event::JudgeSetup& s) { saved.push_back(s); };
        wiring.serve = [this](web::LiveServer& server, std::vector<web::JudgeAccess> a) {
            // The port is noted beside the links, so a test can tell which server they were handed
            // to.
            served_port = server.port();
            served.push_back(std::move(a));
        };
        board::JudgesRoom room = board::install_judges(*form, *view, stations, options, wiring);
        judges = room.judges;
        window = room.window;
        return room;
    }
    // Judges 1 and 3 leave a gap in the numbers, so a panel looked up by position instead of by
    // number would show. Boat 2 belongs to both, boat 12 is the last one, and judge 3 has no name.
    // The repeated letters make the links predictable and different from each other.
    static event::JudgeSetup two_judges() {
        event::JudgeSetup setup;
        setup.judges = {{1, "Орлов", std::string(32, 'a'), {1, 2}},
                        {3, "", std::string(32, 'c'), {2, 12}}};
        setup.keyboard[5] = false;
        setup.majority = true;
        return setup;
    }
    // The reference points into the window's own map, so it must not be used after the judge is
    // revoked. A number without a panel fails the expectation and gives the empty static one,
    // which spares dereferencing end().
    const board::JudgesWindow::Panel& panel(int32_t number) {
        static const board::JudgesWindow::Panel none;
        const auto it = window->panels().find(number);
        EXPECT_NE(it, window->panels().end()) << number;
        return it == window->panels().end() ? none : it->second;
    }
    std::vector<int32_t> ticked(const board::JudgesWindow::Panel& p) {
        std::vector<int32_t> out;
        // `boats` is indexed by the boat's number, from 1 to 12. The result comes out in rising
        // order and can be compared with a plain list.
        for (int32_t k = 1; k <= 12; ++k) {
            if (p.boats[k]->isChecked()) out.push_back(k);
        }
        return out;
    }

    FakeStations stations;
    // Empty means that nothing was kept from an earlier run; the window then starts without
    // judges.
    std::optional<event::JudgeSetup> kept;
    std::vector<event::JudgeSetup> saved;
    // One element for a serving, so back() holds the links served last.
    std::vector<std::vector<web::JudgeAccess>> served;
    uint16_t served_port = 0;
    board::LiveView* view = nullptr;
    board::Judges* judges = nullptr;
    board::JudgesWindow* window = nullptr;
};

TEST_F(JudgesWindowTest, ShowsTheSetUpAndWhileTheViewIsOffSaysSoWithItsSwitch) {
    kept = two_judges();
    install();
    ASSERT_EQ(window->panels().size(), 2u);
    EXPECT_EQ(panel(1).name->text(), QStringLiteral("Орлов"));
    EXPECT_EQ(panel(3).name->text(), QString());
    EXPECT_EQ(panel(3).box->title(), QStringLiteral("Судья 3"));
    EXPECT_EQ(ticked(panel(1)), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ticked(panel(3)), (std::vector<int32_t>{2, 12}));
    // Boat 5 is the one the set-up takes from the keyboard; the other eleven must stay ticked.
    for (int32_t k = 1; k <= 12; ++k)
        EXPECT_EQ(window->keyboard_boats[k]->isChecked(), k != 5) << k;
    EXPECT_EQ(window->rule->currentText(), QStringLiteral("большинство"));
    EXPECT_EQ(panel(1).state->text(), QStringLiteral("нет страницы"));
    EXPECT_TRUE(saved.empty()) << "showing a set-up changes nothing";

    // Off: no links yet, and the window says what they need, with the switch beside it.
    window->show();
    // isHidden() reads the widget's own flag, so the answer does not depend on whether its parents
    // are on the screen.
    EXPECT_FALSE(window->server_hint->isHidden());
    EXPECT_TRUE(panel(1).link->text().isEmpty());
    EXPECT_FALSE(panel(1).copy->isEnabled());
    EXPECT_TRUE(panel(1).code->pixmap().isNull());
    EXPECT_TRUE(served.empty()) << "no server to serve";

    window->switch_on_button->click();
    // The board's last message is printed if the view does not come on. The check for an empty
    // list is needed, since back() on one is undefined.
    ASSERT_TRUE(view->is_on()) << (messages.empty() ? "" : messages.back().toStdString());
    EXPECT_TRUE(view->remembered_on()) << "as the menu's switch is";
    EXPECT_TRUE(view->window() == nullptr || !view->window()->isVisible())
        << "the address's window stays closed; the judges' codes are in this one";
    EXPECT_TRUE(window->server_hint->isHidden());
    // The port is read from the running server, so the expected links hold whichever port it
    // listens on.
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(view->server()->port());
    EXPECT_EQ(panel(1).link->text(), url + QStringLiteral("judge/") + QString(32, 'a'));
    EXPECT_EQ(panel(3).link->text(), url + QStringLiteral("judge/") + QString(32, 'c'));
    EXPECT_TRUE(panel(1).copy->isEnabled());
    EXPECT_GE(panel(1).code->pixmap().width(), 200);
    // The links differ by their tokens, so two equal pictures would mean that one judge was given
    // another's code.
    EXPECT_NE(panel(1).code->pixmap().toImage(), panel(3).code->pixmap().toImage());
    // The server that has just come on got the links at once.
    ASSERT_FALSE(served.empty());
    EXPECT_EQ(served_port, view->server()->port());
    ASSERT_EQ(served.back().size(), 2u);
    EXPECT_EQ(served.back()[0].token, std::string(32, 'a'));

    // Judge 3's button and not the first one's: a button tied to the wrong panel would put the
    // link of judge 1 on the clipboard.
    panel(3).copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), panel(3).link->text());

    // Switching off must take the links and codes away again, as they lead to a server that no
    // longer runs.
    view->switch_off();
    EXPECT_FALSE(window->server_hint->isHidden());
    EXPECT_TRUE(panel(1).link->text().isEmpty());
    EXPECT_TRUE(panel(1).code->pixmap().isNull());
}

TEST_F(JudgesWindowTest, EachTickIsAChangeOfTheSetUp) {
    install();
    window->show();
    window->add_button->click();
    window->add_button->click();
    // With nothing kept, the two added judges get the numbers 1 and 2, on which the lookups below
    // rely.
    ASSERT_EQ(judges->setup().judges.size(), 2u);
    ASSERT_EQ(window->panels().size(), 2u);
    EXPECT_EQ(saved.size(), 2u);

    panel(2).boats[4]->click();
    panel(2).boats[9]->click();
    EXPECT_EQ(judges->judge(2)->boats, (std::vector<int32_t>{4, 9}));
    // `told` holds judges by position, so index 1 is judge 2.
    EXPECT_EQ(stations.told.back()[1].boats, (std::vector<int32_t>{4, 9}));
    panel(2).boats[4]->click();
    EXPECT_EQ(judges->judge(2)->boats, (std::vector<int32_t>{9}));
    // Two additions and three clicks make five. The second click on boat 4 clears its tick and is
    // a change like the others.
    EXPECT_EQ(saved.size(), 5u) << "one save a tick";

    // The keyboard starts with boat 9 ticked, so this click takes the boat away from it.
    window->keyboard_boats[9]->click();
    EXPECT_FALSE(judges->setup().keyboard[9]);
    EXPECT_FALSE(stations.keyboards.back()[9]);
    // The rule follows the index of the list: 1 is the majority, 0 is any station.
    window->rule->setCurrentIndex(1);
    EXPECT_TRUE(judges->setup().majority);
    EXPECT_EQ(stations.rules.back(), stations::MergeRule::majority);
    window->rule->setCurrentIndex(0);
    EXPECT_EQ(stations.rules.back(), stations::MergeRule::any);

    // A name is taken when its editing ends, not at every letter.
    const size_t saves = saved.size();
    // insert() changes the text without ending the editing. The signal is therefore emitted by
    // hand below, in place of Enter or the loss of focus.
    panel(1).name->setFocus();
    for (const QString& letter : {QStringLiteral("К"), QStringLiteral("и"), QStringLiteral("м")}) {
        panel(1).name->insert(letter);
    }
    EXPECT_EQ(saved.size(), saves);
    emit panel(1).name->editingFinished();
    EXPECT_EQ(judges->judge(1)->name, "Ким");
    EXPECT_EQ(stations.told.back()[0].name, QStringLiteral("Ким"));
    EXPECT_EQ(saved.size(), saves + 1);

    // A change from elsewhere shows in the window.
    judges->set_boats(1, {1, 12});
    EXPECT_EQ(ticked(panel(1)), (std::vector<int32_t>{1, 12}));
    // A default set-up has boat 9 on the keyboard, so its tick, cleared above, must come back.
    judges->set_keyboard_boats(event::JudgeSetup{}.keyboard);
    EXPECT_TRUE(window->keyboard_boats[9]->isChecked());

    // Revoking asks first; "No" keeps the judge.
    overwrite_answer = false;
    panel(1).revoke->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("судья 1 (Ким)")))
        << questions[0].toStdString();
    EXPECT_NE(judges->judge(1), nullptr);
    overwrite_answer = true;
    // Taken before the click, because the panel leaves the map with its judge. The QPointer turns
    // null when the box is deleted, which makes the deferred deletion visible to the test.
    QPointer<QGroupBox> box = panel(1).box;
    panel(1).revoke->click();
    EXPECT_EQ(judges->judge(1), nullptr);
    EXPECT_EQ(window->panels().count(1), 0u);
    // Hidden at once but still alive: the button that was clicked sits in this row, and deleting
    // it inside its own click would pull the object from under its signal.
    EXPECT_TRUE(box->isHidden());
    // The row goes once the click is over (the test's click runs in no event loop of its own).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(stations.told.back().size(), 1u);
}

TEST_F(JudgesWindowTest, PagesStatesAndNoticesAreShown) {
    install();
    // No name and boat 1; being the first, the judge is number 1, which the notices below carry.
    judges->add_judge({}, {1});
    judges->take_notice([] {
        web::JudgeNotice n;
        n.kind = web::JudgeNoticeKind::taken_over;
        n.judge = 1;
        return n;
    }());
    EXPECT_EQ(panel(1).state->text(), QStringLiteral("перехвачен другим устройством"));
    EXPECT_TRUE(window->notices->toPlainText().contains(
        QStringLiteral("судья 1: ссылку открыли на другом устройстве")));
    // The fake stations answer the reports that follow with this verdict.
    stations.verdict = board::ReportVerdict::boat_closed;
    web::JudgeNotice tap;
    tap.judge = 1;
    tap.boat = 1;
    judges->take_notice(tap);
    // The same refused tap again: the notice must not be written twice.
    judges->take_notice(tap);
    EXPECT_EQ(window->notices->toPlainText().count(QStringLiteral("лодка уже финишировала")), 1);
    // Three notices give two lines, one for the takeover and one for both taps.
    EXPECT_EQ(window->notices->blockCount(), 2);
    // A window opened later shows what came before it.
    board::JudgesWindow late(*judges, *view, form.get());
    // The second window is built from the judges alone, so equal texts show that the notices are
    // held there and not in the first window.
    EXPECT_EQ(late.notices->toPlainText(), window->notices->toPlainText());
}

TEST_F(JudgesWindowTest, OpenedFromTheLiveViewsSectionOfTheMenuAndByCtrlJ) {
    const board::JudgesRoom room = install();
    const QList<QAction*> items = form->board_menu->menu()->actions();
    const qsizetype address = items.indexOf(view->address_action);
    // indexOf() gives -1 for a missing action, and the two asserts keep the index below inside the
    // list.
    ASSERT_GE(address, 0);
    ASSERT_LT(address + 1, items.size());
    EXPECT_EQ(items[address + 1], room.action);
    EXPECT_EQ(room.action->text(), QStringLiteral("Судьи…"));
    room.action->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Судьи"));
    EXPECT_EQ(window->parentWidget(), form.get());
    // It has the form for a parent and is still a window of its own, not a widget laid inside the
    // board.
    EXPECT_TRUE(window->isWindow());
    // Closed first, so that its being visible at the end can come from the shortcut alone.
    window->close();
    EXPECT_FALSE(window->isVisible());

    // Shortcuts are matched for the active window, so the key waits until the board is that
    // window.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(pump_until([&] { return window->isVisible(); }));
}

TEST_F(JudgesWindowTest, CommandLinesJudgesReplaceTheKeptOnesAndTheirLinksArePrinted) {
    kept = two_judges();
    board::AppOptions options;
    options.web_port = 0;
    options.judges = {{1, 2, 3}, {7}};
    install(options);
    ASSERT_EQ(judges->setup().judges.size(), 2u);
    // Both sets have two judges, so the count proves nothing. The boats do: the second kept judge
    // had 2 and 12, the one from the command line has 7.
    EXPECT_EQ(judges->setup().judges[1].boats, (std::vector<int32_t>{7}));
    // The replacement is saved once, during the installation.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], judges->setup());
    ASSERT_TRUE(view->switch_on());
    const QStringList lines = board::judge_link_lines(*judges, view->url());
    const QString url = view->url() + QStringLiteral("judge/");
    ASSERT_EQ(lines.size(), 2);
    // The tokens are new for these judges, so the expected lines read them back from the set-up.
    EXPECT_EQ(lines[0], QStringLiteral("Судья 1 (лодки 1, 2, 3): ") + url +
                            QString::fromStdString(judges->setup().judges[0].token));
    EXPECT_EQ(lines[1], QStringLiteral("Судья 2 (лодки 7): ") + url +
                            QString::fromStdString(judges->setup().judges[1].token));
}

// Standard output while `run` runs, through a file of the test's own.
std::string printed(const QString& path, const std::function<void()>& run) {
    // Text still buffered belongs to the old output; without the flush it would land in the file.
    std::fflush(stdout);
    // A second descriptor keeps the real output reachable after dup2 has replaced it.
    const int kept_out = dup(STDOUT_FILENO);
    const int file = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    // Descriptor 1 now refers to the same open file, so this one is no longer needed.
    close(file);
    run();
    // Flushed before the output is put back, or the end of the text would miss the file.
    std::fflush(stdout);
    dup2(kept_out, STDOUT_FILENO);
    close(kept_out);
    QFile out(path);
    if (!out.open(QIODevice::ReadOnly)) return {};
    return out.readAll().toStdString();
}

TEST_F(JudgesWindowTest, AtStartUpEachJudgesLinkIsPrintedAfterTheViewsAddress) {
    board::AppOptions options;
    options.web_port = 0;
    options.judges = {{1, 2, 3}, {12}};
    // As the program installs the view, on an address of the loopback block.
    view = board::install_live_view(*form, options);
    // A fixed address keeps the expected link independent of the machine's network.
    view->set_address_source([] { return QStringLiteral("127.0.0.1"); });
    view->set_results_folder(folder.path());
    install(options);
    const std::string out = printed(folder.filePath(QStringLiteral("out.txt")), [&] {
        pump_until([&] { return view->is_on(); });
        // A little longer than the view needs to come on, so that lines printed after its address
        // are caught too.
        pump_for(20);
    });
    ASSERT_TRUE(view->is_on());
    const std::string link = view->url().toStdString() + "judge/";
    // The whole output is compared, so an extra line or another order fails as well: the address,
    // then judge 1, then judge 2.
    EXPECT_EQ(out, view->url().toStdString() + "\n" + "Судья 1 (лодки 1, 2, 3): " + link +
                       judges->setup().judges[0].token + "\n" + "Судья 2 (лодки 12): " + link +
                       judges->setup().judges[1].token + "\n");
    ASSERT_FALSE(served.empty()) << "the links were served as soon as the view came on";
    EXPECT_EQ(served.back().size(), 2u);
}

}  // namespace
}  // namespace scoreboard_test
