/*
 * Plays a decoder on a loopback TCP server and checks how its reports become laps on the board.
 * Commands from the program are gathered from the socket, while crossings are written back stamped
 * in the decoder's own time, which runs from the moment it was started. The cases set the board's
 * clock by hand, so arrival time and stamp can differ, and pump events until the result shows.
 * They cover merging with the keys, unknown transponders, a lost connection and a late start. A
 * separate table checks where a notice is placed beside the board.
 */
#include "additions/decoder/decoder_addition.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "additions/decoder/decoder_window.h"
#include "board/stations_face.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// A decoder on loopback, played by the test: what the program wrote to it, what it says.
class DecoderAdditionTest : public ScoreboardTest {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        // The settings folder is the binary's; each case starts with no decoder remembered.
        QSettings(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"))
            .remove(QStringLiteral("decoder"));
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    }
    // The port is the one the system gave to listen(), so the server must be listening before this
    // is asked.
    QString address() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()); }
    // Returns once both ends are up: the server's side of the connection is taken as the peer,
    // then the link itself must report connected. Crossings sent earlier would have no peer to go
    // through.
    additions::Decoder* install() {
        additions::Decoder* d = additions::install_decoder(*form, address());
        EXPECT_TRUE(pump_until([this] { return server.hasPendingConnections(); }));
        peer.reset(server.nextPendingConnection());
        EXPECT_TRUE(pump_until(
            [d] { return d->link().state() == additions::DecoderLink::State::connected; }));
        return d;
    }
    // Searches everything written since the buffer was last cleared, not just the newest bytes. A
    // longer expectation such as "%C&%I&" therefore also proves that nothing came between the two
    // commands.
    bool heard(const QByteArray& expected) {
        return pump_until([&] {
            if (peer) written += peer->readAll();
            return written.contains(expected);
        });
    }
    // A crossing of the transponder at the decoder's race time, arriving now.
    void crossing(const char* transponder, int32_t decoder_ms) {
        // The time goes out in upper-case hexadecimal milliseconds: transponder 1A at 20'000 is
        // sent as "%L1A,4E20&".
        peer->write(QByteArray("%L") + transponder + ',' +
                    QByteArray::number(decoder_ms, 16).toUpper() + '&');
        peer->flush();
    }
    // Read afresh at each use, since the start moment is set by the race; the cases ask for it
    // after driving the board to a running race.
    int32_t start() const { return form->race.race_start_ms.load(); }

    QTcpServer server;
    // Declared after the server so that it is destroyed first. The server is the Qt parent of its
    // pending sockets and would otherwise delete this one before the pointer did.
    std::unique_ptr<QTcpSocket> peer;
    QByteArray written;
};

TEST_F(DecoderAdditionTest, CrossingsCountAtTheDecodersMomentsAndAKeyOnTheSameOneCountsOnce) {
    additions::Decoder* decoder = install();
    decoder->assign(0x1A, 1);
    decoder->assign(0x2B, 2);
    ASSERT_TRUE(heard("%C&"));
    drive_to(Situation::running);
    ASSERT_TRUE(heard("%C&%I&")) << "the decoder is started with the race";

    // Stamped at 20.000 s, arriving half a second later: counted at its stamp.
    clock.set(start() + 20'500);
    // The clock stands at 20.5 s when this arrives, so a pass at 20.000 s can only have come from
    // the stamp.
    crossing("1A", 20'000);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 1; })) << decoder->counts().unstarted;
    EXPECT_EQ(racer(1).pass_ms[1], start() + 20'000);

    // The key first, the decoder's report of the same crossing later: one crossing, at the
    // earlier stamp, the decoder's, whichever report came first.
    clock.set(start() + 21'000);
    press_f_key(2);
    ASSERT_TRUE(pump_until([&] { return racer(2).laps == 1; }));
    EXPECT_EQ(racer(2).pass_ms[1], start() + 21'000);
    clock.set(start() + 21'200);
    crossing("2B", 20'900);
    // The lap count is already 1 from the key, so the wait is on the pass moment moving from
    // 21.000 to 20.900 s.
    ASSERT_TRUE(pump_until([&] { return racer(2).pass_ms[1] == start() + 20'900; }));
    EXPECT_EQ(racer(2).laps, 1);
    EXPECT_EQ(racer(2).lap_ms[1], 20'900);
    ASSERT_EQ(form->stations().crossings(2).size(), 1u);
    EXPECT_EQ(form->stations().crossings(2)[0].seen_by,
              (std::vector<int32_t>{stations::keyboard_station, board::decoder_station}));
    // The key at 21.000 s and the stamp at 20.900 s lie 100 ms apart and are kept as one crossing.
    EXPECT_EQ(form->stations().crossings(2)[0].spread_ms, 100);

    // A lap the decoder missed is keyed by hand; the decoder's next one counts after it.
    clock.set(start() + 40'000);
    press_f_key(1);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 2; }));
    clock.set(start() + 60'100);
    crossing("1A", 60'000);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 3; }));
    EXPECT_EQ(racer(1).pass_ms[2], start() + 40'000);
    EXPECT_EQ(racer(1).pass_ms[3], start() + 60'000);
    // Measured from the keyed pass: 60.000 less 40.000 s.
    EXPECT_EQ(racer(1).lap_ms[3], 20'000);
    // The decoder's reports at 20.000, 20.900 and 60.000 s. The one merged with a key is among
    // them; the lap keyed at 40 s is not.
    EXPECT_EQ(decoder->counts().counted, 3u);

    form->Button2->click();  // "СТОП"
    // Matched as one run of bytes, so the stop follows the start with no other command between
    // them.
    EXPECT_TRUE(heard("%C&%I&%F&"));
}

TEST_F(DecoderAdditionTest, AnUnknownTransponderGivenToABoatInTheWindowBringsItsCrossings) {
    additions::Decoder* decoder = install();
    drive_to(Situation::running);
    ASSERT_TRUE(heard("%I&"));
    clock.set(start() + 25'000);
    crossing("3C", 22'000);
    clock.set(start() + 45'100);
    crossing("3C", 45'000);
    ASSERT_TRUE(pump_until([&] {
        // The size is tested first because at() needs the transponder to be there already.
        return decoder->boats().unknown().size() == 1 &&
               decoder->boats().unknown().at(0x3C).count == 2;
    }));
    EXPECT_EQ(racer(3).laps, 0);

    decoder->open_window();
    auto* window = form->findChild<additions::DecoderWindow*>(QStringLiteral("DecoderWindow"));
    ASSERT_NE(window, nullptr);
    auto* unknown = window->findChild<QTableWidget*>(QStringLiteral("unknown"));
    ASSERT_EQ(unknown->rowCount(), 1);
    EXPECT_EQ(unknown->item(0, 0)->text(), QStringLiteral("3C"));
    EXPECT_EQ(unknown->item(0, 1)->text(), QStringLiteral("2"));
    // The last crossing's stamp, 45.000 s, and not its arrival at 45.100 s.
    EXPECT_EQ(unknown->item(0, 2)->text(), QStringLiteral("00:45,00"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("state"))->text(),
              QStringLiteral("Состояние: подключён"));

    // The assign button works on the current row, so one has to be chosen before the click.
    unknown->setCurrentCell(0, 0);
    window->findChild<QPushButton*>(QStringLiteral("assign"))->click();
    QMenu* menu = window->findChild<QMenu*>(QStringLiteral("boats_menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 3) << "the boats of this race";
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Лодка 3"));
    menu->actions()[2]->trigger();
    // Triggering an action from code leaves its menu open, so it is closed by hand.
    menu->close();

    // Both crossings held while the transponder was unknown are counted on assignment, at their
    // own stamps of 22 and 45 s.
    ASSERT_TRUE(pump_until([&] { return racer(3).laps == 2; }));
    EXPECT_EQ(racer(3).pass_ms[1], start() + 22'000);
    EXPECT_EQ(racer(3).pass_ms[2], start() + 45'000);
    EXPECT_EQ(unknown->rowCount(), 0);
    auto* boats = window->findChild<QTableWidget*>(QStringLiteral("boats"));
    // Rows count from zero: row 2 is boat 3, and column 1 holds its transponder.
    EXPECT_EQ(boats->item(2, 1)->text(), QStringLiteral("3C"));

    // From now on the transponder is boat 3's.
    clock.set(start() + 70'050);
    crossing("3C", 70'000);
    ASSERT_TRUE(pump_until([&] { return racer(3).laps == 3; }));
}

TEST_F(DecoderAdditionTest, TheBoatsAreTypedInTheWindowAndRemembered) {
    additions::Decoder* decoder = install();
    decoder->open_window();
    auto* window = form->findChild<additions::DecoderWindow*>(QStringLiteral("DecoderWindow"));
    ASSERT_NE(window, nullptr);
    auto* boats = window->findChild<QTableWidget*>(QStringLiteral("boats"));
    // Setting the item's text raises the same change signal as typing in the cell. The text is
    // read as hexadecimal in either case and written back in capitals.
    boats->item(1, 1)->setText(QStringLiteral("2b"));
    EXPECT_EQ(decoder->boats().boat(0x2B), 2);
    EXPECT_EQ(boats->item(1, 1)->text(), QStringLiteral("2B"));
    // Not a hexadecimal number: boat 1 gets nothing, the cell is emptied and the status line
    // quotes what was typed.
    boats->item(0, 1)->setText(QStringLiteral("zz"));
    EXPECT_FALSE(decoder->boats().transponder_of(1).has_value());
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("status"))->text().contains("zz"));
    EXPECT_EQ(boats->item(0, 1)->text(), QString());

    // A second decoder of the next run reads the boats back.
    auto* again = new additions::Decoder(
        *form, std::make_unique<QSettings>(QStringLiteral("ecoboard"), QStringLiteral("ecoboard")));
    EXPECT_EQ(again->boats().boat(0x2B), 2);
    // Boat 2's alone; the refused text left nothing behind in the settings.
    EXPECT_EQ(again->boats().assigned().size(), 1u);
}

TEST_F(DecoderAdditionTest, ALostDecoderIsToldTheRaceGoesOnAndItIsStartedAgainWhenBack) {
    additions::Decoder* decoder = install();
    // A short retry lets the reconnection below happen within the pump's wait.
    decoder->link().set_retry_ms(50);
    decoder->assign(0x1A, 1);
    drive_to(Situation::running);
    ASSERT_TRUE(heard("%I&"));

    // Kept before closing, as a closed server no longer reports its port and the link will retry
    // the same address.
    const quint16 port = server.serverPort();
    // Listening ends before the connection is cut, so that a quick retry finds nobody there.
    server.close();
    peer->abort();
    peer.reset();
    ASSERT_TRUE(pump_until([&] { return form->findChild<QMessageBox*>() != nullptr; }))
        << "the operator is told";
    clock.set(start() + 20'000);
    press_f_key(1);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 1; })) << "the keys count on";
    auto* mark = form->findChild<QLabel*>(QStringLiteral("DecoderMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), QStringLiteral("нет декодера"));
    // Beside "Время", clear of the clock's digits and the buttons, on the board.
    const QRect at = mark->geometry();
    EXPECT_GT(at.left(), form->Label32->geometry().right());
    EXPECT_LT(at.bottom(), form->LCDLabel32->geometry().top() + form->LCDLabel32->height() / 3);
    EXPECT_LT(at.right(), form->Button2->geometry().left());
    EXPECT_TRUE(form->rect().contains(at));

    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(pump_until([&] { return server.hasPendingConnections(); }));
    peer.reset(server.nextPendingConnection());
    // The commands of the first start are still in the buffer and would satisfy the check below,
    // so they are dropped first.
    written.clear();
    ASSERT_TRUE(heard("%C&%I&")) << "started afresh from where the race is";
    EXPECT_TRUE(pump_until([&] { return !mark->isVisible(); }));
    // A report it held from before its new start, on its old clock: far ahead of the race, none.
    clock.set(start() + 25'000);
    crossing("1A", 60'000);
    // Restarted at 20 s, the decoder's 60 s would mean 80 s of a race that stands at 25 s.
    ASSERT_TRUE(pump_until([&] { return decoder->counts().out_of_order == 1; }));
    EXPECT_EQ(racer(1).laps, 1);
    // Its clock now runs from 20 s of the race.
    clock.set(start() + 43'000);
    crossing("1A", 23'000);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 2; }));
    // 20 s at the restart plus 23 s on the decoder's clock.
    EXPECT_EQ(racer(1).pass_ms[2], start() + 43'000);
}

// Switched on later: the decoder's module loaded in a running race, after keys were counted.
TEST_F(DecoderAdditionTest, SwitchedOnInARunningRaceItIsStartedAndCountsForTheRest) {
    // The race runs before the decoder is installed, the reverse of the other cases.
    drive_to(Situation::running);
    clock.set(start() + 10'000);
    press_f_key(1);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 1; }));

    clock.set(start() + 15'000);
    additions::Decoder* decoder = install();
    ASSERT_TRUE(heard("%C&%I&")) << "started from where the race is";
    decoder->assign(0x1A, 1);
    // Its clock runs from 15 s of the race.
    clock.set(start() + 35'100);
    crossing("1A", 20'000);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 2; })) << decoder->counts().unstarted;
    // 15 s at the start of the decoder plus its 20 s gives 35 s; the lap is 25 s, from the key at
    // 10 s.
    EXPECT_EQ(racer(1).pass_ms[2], start() + 35'000);
    EXPECT_EQ(racer(1).lap_ms[2], 25'000);
    EXPECT_EQ(decoder->counts().counted, 1u);

    form->Button2->click();  // "СТОП"
    EXPECT_TRUE(heard("%C&%I&%F&"));
}

TEST_F(DecoderAdditionTest, WithoutADecoderNothingConnects) {
    additions::Decoder* decoder = additions::install_decoder(*form, QString());
    EXPECT_FALSE(decoder->configured());
    EXPECT_EQ(decoder->link().state(), additions::DecoderLink::State::closed);
    drive_to(Situation::running);
    clock.set(start() + 20'000);
    press_f_key(1);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 1; }));
    // The server is listening all along, so a connection attempt would show here.
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_EQ(form->findChild<QMessageBox*>(), nullptr);
    auto* mark = form->findChild<QLabel*>(QStringLiteral("DecoderMark"));
    // The mark is made even without a decoder; it just stays hidden.
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
}

}  // namespace
}  // namespace scoreboard_test

namespace additions {
namespace {

// Board and screen share one coordinate system, and the expected point is the notice's top left
// corner.
struct NoticeCase {
    const char* name;
    QRect board, screen;
    QPoint expected;
};

class NoticePlace : public ::testing::TestWithParam<NoticeCase> {};

// The box is 300 x 100, centred on the board (a QRect centre rounds down) along the free side.
TEST_P(NoticePlace, OffTheBoardWhereverItFits) {
    const NoticeCase& c = GetParam();
    EXPECT_EQ(notice_place(c.board, QSize(300, 100), c.screen), c.expected);
}

// The sides are tried as below, above, right, left, with a gap of 8. For the first, the board's
// centre is x = 399, less half the box gives 249, and 100 + 320 + 8 gives 428. In the second,
// below would end at 1078, past 1024, so it goes above: 650 - 8 - 100 = 542. With no side free it
// takes the screen's bottom right corner: 1024 - 300 and 768 - 100.
INSTANTIATE_TEST_SUITE_P(Table, NoticePlace,
                         ::testing::Values(NoticeCase{"below", QRect(100, 100, 600, 320),
                                                      QRect(0, 0, 1280, 1024), QPoint(249, 428)},
                                           NoticeCase{"above_when_low", QRect(100, 650, 600, 320),
                                                      QRect(0, 0, 1280, 1024), QPoint(249, 542)},
                                           NoticeCase{"right_when_tall", QRect(0, 0, 600, 768),
                                                      QRect(0, 0, 1024, 768), QPoint(608, 333)},
                                           NoticeCase{"left_when_right", QRect(424, 0, 600, 768),
                                                      QRect(0, 0, 1024, 768), QPoint(116, 333)},
                                           NoticeCase{"corner_when_full", QRect(0, 0, 1024, 768),
                                                      QRect(0, 0, 1024, 768), QPoint(724, 668)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace additions
