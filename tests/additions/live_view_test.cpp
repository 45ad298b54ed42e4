// The live view on the scoreboard: off by default, switched from the board's menu and
// remembered, its failures told in Russian with the race going on, and the state it serves
// following what the board shows. Its server is reached on 127.0.0.1 only.
#include "additions/live_view/live_view.h"

#include <QMenu>
#include <QSettings>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "additions/live_view/lan_address.h"
#include "additions/live_view/live_view_window.h"
#include "board/board_menu.h"
#include "tests/additions/live_view_fixture.h"
#include "tests/board/scoreboard_fixture.h"
#include "tests/web/loopback_client.h"

namespace scoreboard_test {
namespace {

using namespace std::chrono_literals;

class LiveViewTest : public ScoreboardTest {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        settings_path = folder.filePath(QStringLiteral("settings.ini"));
    }

    // A view as the program installs it, owned by the board, on settings of the test's own.
    void make_view(std::optional<int> port = 0) {
        // The board is the view's parent and owner, so the fixture keeps a plain pointer and does
        // not delete it.
        view = new board::LiveView(
            *form, std::make_unique<QSettings>(settings_path, QSettings::IniFormat), port);
        // The lambda reads the member at each call, so a test changes the computer's address by
        // assigning to it and then calling check_address().
        view->set_address_source([this] { return address; });
        view->set_results_folder(folder.path());
    }
    // Opens the file through a second QSettings and so checks what was stored, not the view's own
    // flag. QSettings objects on one file in one process see each other's changes at once.
    bool remembered_on() {
        return QSettings(settings_path, QSettings::IniFormat)
            .value(QStringLiteral("live_view/on"), false)
            .toBool();
    }
    // "/state.json" as a client on 127.0.0.1 gets it, the event loop running meanwhile.
    nlohmann::json state() { return live_state(view->server()->port()); }
    // Sends a new request on each round until the test holds or pump_until() gives up. An answer
    // that does not parse counts as "not yet", so the test given may index the document without
    // checking it.
    bool state_shows(const std::function<bool(const nlohmann::json&)>& test) {
        return pump_until([&] {
            const nlohmann::json document = state();
            return !document.is_discarded() && test(document);
        });
    }

    QString settings_path;
    // What the view is told is the computer's address in the network; empty stands for no network.
    QString address = QStringLiteral("127.0.0.1");
    board::LiveView* view = nullptr;
};

TEST_F(LiveViewTest, OffByDefaultWithItsItemsInTheBoardMenu) {
    // With no port given, the view is left to its settings, and the file is still empty here, so
    // these are the defaults.
    make_view(std::nullopt);
    EXPECT_FALSE(view->is_on());
    EXPECT_FALSE(view->remembered_on());
    EXPECT_FALSE(view->toggle_action->isChecked());
    EXPECT_FALSE(view->address_action->isEnabled());
    const QList<QAction*> items = form->board_menu->menu()->actions();
    EXPECT_NE(std::find(items.begin(), items.end(), view->toggle_action), items.end());
}

TEST_F(LiveViewTest, MenuSwitchIsRememberedAndShowsTheAddress) {
    make_view(std::nullopt);
    // Written after the view is made, so it takes effect only if the port is read when the view is
    // switched on. Port 0 lets the system pick a free one, and the expected address below
    // therefore asks the server for its real port.
    QSettings(settings_path, QSettings::IniFormat).setValue(QStringLiteral("live_view/port"), 0);
    view->toggle_action->trigger();
    ASSERT_TRUE(view->is_on()) << (messages.empty() ? "" : messages.back().toStdString());
    EXPECT_TRUE(remembered_on());
    EXPECT_TRUE(view->toggle_action->isChecked());
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(view->server()->port());
    EXPECT_EQ(view->url(), url);
    ASSERT_NE(view->window(), nullptr);
    EXPECT_TRUE(view->window()->isVisible());
    EXPECT_EQ(view->window()->address_label->text(), url);
    EXPECT_FALSE(view->window()->code_label->pixmap().isNull());
    EXPECT_GE(view->window()->code_label->pixmap().width(), 200);

    // The same item switches off again. The window is hidden but still there, which is why it can
    // be asked whether it is visible.
    view->toggle_action->trigger();
    EXPECT_FALSE(view->is_on());
    EXPECT_FALSE(remembered_on());
    EXPECT_FALSE(view->window()->isVisible());
}

TEST_F(LiveViewTest, TakenPortLeavesTheViewOffAndTheRaceGoing) {
    web::ServerConfig other;
    other.address = "127.0.0.1";
    // This server holds the port for as long as holder lives, so it must stay in scope to the end
    // of the test.
    web::StartResult holder = web::LiveServer::start(other);
    ASSERT_TRUE(holder.server);
    make_view(holder.server->port());
    drive_to(Situation::running);
    EXPECT_FALSE(view->switch_on());
    EXPECT_FALSE(view->is_on());
    EXPECT_FALSE(view->toggle_action->isChecked());
    // Exactly one message: the failure is told once, and starting the race adds none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("порт %1 занят").arg(holder.server->port())))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Гонка идёт как обычно")));
    // The race is shown to go on by a crossing 20 s after its start, which must still bring the
    // first racer's lap counter to "001".
    clock.set(form->race.race_start_ms.load() + 20'000);
    press_f_key(1);
    EXPECT_TRUE(pump_until([&] { return text("LCDLabel1") == QStringLiteral("001"); }));
}

TEST_F(LiveViewTest, NoNetworkServesThisComputerThenTheNetworkOnceItComes) {
    address.clear();
    make_view();
    ASSERT_TRUE(view->switch_on());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(view->local_only());
    const QString local = QStringLiteral("http://127.0.0.1:%1/").arg(view->server()->port());
    EXPECT_EQ(view->url(), local);
    EXPECT_EQ(view->window()->shown_url(), local);
    EXPECT_FALSE(view->window()->note_label->isHidden());
    EXPECT_TRUE(view->window()->note_label->text().contains(QStringLiteral("не подключён к сети")));
    EXPECT_TRUE(view->address_action->text().contains(QStringLiteral("только этот компьютер")));
    // The fallback is more than a text on the window: the server does answer on this computer.
    EXPECT_FALSE(state().is_discarded());
    // The network comes up: the same server, the new address shown, nothing to tell.
    const uint16_t port = view->server()->port();
    address = QStringLiteral("127.0.0.2");
    view->check_address();
    ASSERT_TRUE(view->is_on());
    EXPECT_FALSE(view->local_only());
    EXPECT_TRUE(messages.empty());
    // The port was picked by the system, so a server started anew would most likely have another
    // one; the same number speaks for the same server.
    EXPECT_EQ(view->server()->port(), port);
    EXPECT_EQ(view->window()->shown_url(), QStringLiteral("http://127.0.0.2:%1/").arg(port));
    EXPECT_TRUE(view->window()->note_label->isHidden());
    EXPECT_EQ(view->address_action->text(), QStringLiteral("Адрес и QR-код…"));
}

struct AddressCase {
    const char* name;
    std::vector<board::InterfaceAddress> addresses;
    QString lan;
};

TEST(LanAddress, PicksTheFirstUsableAddressOfARunningInterface) {
    // The choice goes by what the platform says of each address (up, running, loopback,
    // link-local, IPv6 by its text); the texts are only names, from the loopback block so that
    // no test names another network's address.
    const std::string lo = "127.0.0.1", lan = "127.0.0.20", other = "127.0.0.5", link = "127.0.0.4";
    const std::string six = "::1";
    const AddressCase cases[] = {
        {"none", {}, ""},
        {"loopback_only", {{true, true, true, lo}}, ""},
        {"wifi", {{true, true, true, lo}, {true, true, false, lan}}, "127.0.0.20"},
        {"down", {{false, false, false, lan}}, ""},
        {"up_no_carrier", {{true, false, false, lan}}, ""},
        {"link_local_only", {{true, true, false, link, true}}, ""},
        {"ipv6_only", {{true, true, false, six}}, ""},
        {"first_usable",
         {{true, true, false, link, true}, {true, true, false, other}, {true, true, false, lan}},
         "127.0.0.5"},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(board::lan_address_of(c.addresses), c.lan) << c.name;
        EXPECT_EQ(board::view_address(board::lan_address_of(c.addresses)),
                  c.lan.isEmpty() ? QStringLiteral("127.0.0.1") : c.lan)
            << c.name;
    }
}

TEST_F(LiveViewTest, ChangedAddressSwitchesTheViewOffAndSaysSo) {
    make_view();
    ASSERT_TRUE(view->switch_on());
    // The address is still the same, so this check must change nothing and tell nothing; it guards
    // against a view that switches off at every check.
    view->check_address();
    EXPECT_TRUE(view->is_on());
    EXPECT_TRUE(messages.empty());
    // Unlike the step from no network to a network, which keeps the server, a move from one
    // address to another switches the view off, and the message names the new address.
    address = QStringLiteral("127.0.0.2");
    view->check_address();
    EXPECT_FALSE(view->is_on());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("адрес компьютера в сети изменился")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.2")));
}

TEST_F(LiveViewTest, StateFollowsTheBoard) {
    make_view();
    ASSERT_TRUE(view->switch_on());
    // The name carries markup on purpose: the state must hand it on letter for letter, neither
    // escaped nor stripped. Other racers get an empty name.
    view->set_racer_names([](int32_t k) { return k == 2 ? std::string("<b>Петров</b>") : ""; });
    EXPECT_TRUE(state_shows([](const nlohmann::json& s) { return s["state"] == "idle"; }));

    arm();
    EXPECT_TRUE(state_shows([](const nlohmann::json& s) {
        return s["state"] == "armed" && s["racers"].size() == 3 && s["class"] == "Гидро, 5 мин";
    }));
    drive_to(Situation::running);
    // The first crossing comes 20 s after the start, so this single lap is both the last and the
    // best, "20,00", and puts racer 2 in first place and makes it the fastest.
    clock.set(form->race.race_start_ms.load() + 20'000);
    press_f_key(2);
    EXPECT_TRUE(state_shows([](const nlohmann::json& s) {
        const nlohmann::json& two = s["racers"][1];
        return s["state"] == "running" && two["number"] == 2 && two["laps"] == 1 &&
               two["last_lap"] == "20,00" && two["best_lap"] == "20,00" && two["place"] == 1 &&
               two["name"] == "<b>Петров</b>" && !two["closed"].get<bool>() && s["fastest"] == 2;
    }));
    time_up();
    // The board's clock keeps its last second under "ФИНИШ"; the page shows the class's time.
    EXPECT_TRUE(state_shows([](const nlohmann::json& s) {
        return s["state"] == "finished" && s["finished"] == true && s["clock"] == "05:00";
    }));
    // After the time is up, one more crossing closes the racer who made it. Racer 1 has not
    // crossed and must stay open, so the flag is the racer's own and not the race's.
    press_f_key(2);
    EXPECT_TRUE(state_shows([](const nlohmann::json& s) {
        return s["racers"][1]["closed"] == true && s["racers"][0]["closed"] == false;
    }));
}

}  // namespace
}  // namespace scoreboard_test
