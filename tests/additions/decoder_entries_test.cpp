// The decoder on a board with a race day: the armed race's boats carry their entries'
// transponders, the heat's overrides followed; the decoder window's own list is the fallback for
// a boat without one; a change in the window lasts for the race.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "additions/decoder/decoder_addition.h"
#include "additions/decoder/decoder_window.h"
#include "additions/race_day/race_day.h"
#include "additions/race_day/race_entries.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

// The hydro final the fixture arms, three boats: Вера carries no transponder.
const char roster[] =
    "Класс;Группа;Номер;Участник;Транспондер\n"
    "Гидро;Финал;1;Анна;1a\n"
    "Гидро;Финал;2;Борис;2B\n"
    "Гидро;Финал;3;Вера;\n";

class DecoderEntriesTest : public ScoreboardTest {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        // The window's own list, from earlier races: boat 1's is not its competitor's now.
        QSettings settings(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"));
        settings.remove(QStringLiteral("decoder"));
        settings.setValue(QStringLiteral("decoder/boats"), QStringLiteral("4D=1 3C=3 5E=5"));
        settings.sync();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        const QString path = QDir(folder.path()).filePath(QStringLiteral("roster.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(roster);
        file.close();
        day = board::install_race_day(*form, path);
        settle();
        board::EntryNames names;
        names.boat_entry = [this](int32_t boat) { return board::boat_entry(*form, boat); };
        decoder = additions::install_decoder(
            *form, QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()), names);
        ASSERT_TRUE(pump_until([this] { return server.hasPendingConnections(); }));
        peer.reset(server.nextPendingConnection());
        ASSERT_TRUE(pump_until([this] {
            return decoder->link().state() == additions::DecoderLink::State::connected;
        }));
    }
    void settle() {
        ASSERT_TRUE(pump_until([&] { return day->idle(); }));
    }
    void crossing(const char* transponder, int32_t decoder_ms) {
        peer->write(QByteArray("%L") + transponder + ',' +
                    QByteArray::number(decoder_ms, 16).toUpper() + '&');
        peer->flush();
    }
    bool heard(const QByteArray& expected) {
        return pump_until([&] {
            if (peer) written += peer->readAll();
            return written.contains(expected);
        });
    }
    void run() {
        drive_to(Situation::running);
        ASSERT_TRUE(heard("%I&"));
    }
    int32_t start() const { return form->race.race_start_ms.load(); }
    std::optional<uint32_t> of(int32_t boat) const { return decoder->boats().transponder_of(boat); }
    QString remembered() const {
        return QSettings(QStringLiteral("ecoboard"), QStringLiteral("ecoboard"))
            .value(QStringLiteral("decoder/boats"))
            .toString();
    }

    board::RaceDay* day = nullptr;
    additions::Decoder* decoder = nullptr;
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    QByteArray written;
};

TEST_F(DecoderEntriesTest, TheArmedBoatsCountByTheirEntriesTransponders) {
    run();
    EXPECT_EQ(of(1), 0x1Au) << "the entry's, not the one remembered for the boat";
    EXPECT_EQ(of(2), 0x2Bu);
    EXPECT_EQ(of(3), 0x3Cu) << "no transponder in the entry: the remembered one";
    EXPECT_EQ(of(5), 0x5Eu) << "a boat of no entry keeps the remembered one";
    EXPECT_FALSE(decoder->boats().boat(0x4D).has_value());

    clock.set(start() + 20'500);
    crossing("1A", 20'000);
    crossing("4D", 20'100);
    crossing("3C", 20'200);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 1 && racer(3).laps == 1; }));
    EXPECT_EQ(racer(1).pass_ms[1], start() + 20'000);
    EXPECT_EQ(racer(3).pass_ms[1], start() + 20'200);
    ASSERT_TRUE(pump_until([&] { return decoder->boats().unknown().count(0x4D) == 1; }));
    EXPECT_EQ(remembered(), QStringLiteral("4D=1 3C=3 5E=5")) << "the window's list unchanged";
}

// A heat in which boat 3 carried Борис: his transponder counts for boat 3, and boat 2, whose
// competitor is elsewhere, has none of his.
TEST_F(DecoderEntriesTest, AHeatsOverrideMovesTheTransponderWithItsCompetitor) {
    ASSERT_EQ(day->set_overrides({{"Eco-hydro", "Final", "Race1", 3, 2}}), QString());
    settle();
    run();
    EXPECT_EQ(of(3), 0x2Bu);
    EXPECT_FALSE(of(2).has_value());
    clock.set(start() + 20'500);
    crossing("2B", 20'000);
    ASSERT_TRUE(pump_until([&] { return racer(3).laps == 1; }));
    EXPECT_EQ(racer(2).laps, 0);
}

// The entries saved during the race count from the next crossing on, and what the decoder saw
// of a transponder while no boat carried it joins the boat that carries it now.
TEST_F(DecoderEntriesTest, EntriesChangedDuringTheRaceCountAtOnce) {
    run();
    clock.set(start() + 20'500);
    crossing("6F", 20'000);
    ASSERT_TRUE(pump_until([&] { return decoder->boats().unknown().count(0x6F) == 1; }));
    std::vector<event::Entry> entries = day->book().entries;
    ASSERT_EQ(entries.size(), 3u);
    entries[1].transponder = "6F";
    ASSERT_EQ(day->set_entries(entries), QString());
    settle();
    clock.set(start() + 30'500);
    crossing("1A", 30'000);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 1 && racer(2).laps == 1; }));
    EXPECT_EQ(racer(2).pass_ms[1], start() + 20'000);
    EXPECT_FALSE(decoder->boats().boat(0x2B).has_value());
}

TEST_F(DecoderEntriesTest, TheWindowShowsTheSourcesAndAChangeLastsForTheRace) {
    run();
    decoder->open_window();
    auto* window = form->findChild<additions::DecoderWindow*>(QStringLiteral("DecoderWindow"));
    ASSERT_NE(window, nullptr);
    auto* boats = window->findChild<QTableWidget*>(QStringLiteral("boats"));
    ASSERT_NE(boats, nullptr);
    EXPECT_EQ(boats->item(0, 1)->text(), QStringLiteral("1A"));
    EXPECT_EQ(boats->item(0, 2)->text(), QStringLiteral("участник Анна"));
    EXPECT_EQ(boats->item(2, 1)->text(), QStringLiteral("3C"));
    EXPECT_EQ(boats->item(2, 2)->text(), QStringLiteral("запомнен"));
    EXPECT_EQ(boats->item(3, 1)->text(), QString());
    EXPECT_EQ(boats->item(3, 2)->text(), QString());

    // Boat 1's competitor took another boat's transponder for this race; boat 2's is gone.
    boats->item(0, 1)->setText(QStringLiteral("7a"));
    EXPECT_EQ(boats->item(0, 1)->text(), QStringLiteral("7A"));
    EXPECT_EQ(boats->item(0, 2)->text(), QStringLiteral("на эту гонку"));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("status"))
                    ->text()
                    .contains(QStringLiteral("на эту гонку")));
    boats->item(1, 1)->setText(QString());
    EXPECT_FALSE(of(2).has_value());
    // Boat 5 carries no entry: its change is remembered, as without a race day.
    boats->item(4, 1)->setText(QStringLiteral("8B"));
    EXPECT_EQ(remembered(), QStringLiteral("3C=3 4D=1 8B=5"));
    EXPECT_EQ(day->book().entries.at(0).transponder, "1A") << "the entries are not changed";

    clock.set(start() + 20'500);
    crossing("7A", 20'000);
    crossing("1A", 20'100);
    crossing("2B", 20'200);
    ASSERT_TRUE(pump_until([&] { return racer(1).laps == 1; }));
    ASSERT_TRUE(pump_until([&] { return decoder->boats().unknown().size() == 2; }));
    EXPECT_EQ(racer(1).pass_ms[1], start() + 20'000);
    EXPECT_EQ(racer(2).laps, 0);

    // The next race takes the entries' again.
    form->Button2->click();  // stop
    form->Button3->click();  // cancel
    EXPECT_EQ(of(1), 0x1Au);
    EXPECT_EQ(of(2), 0x2Bu);
    EXPECT_EQ(boats->item(0, 2)->text(), QStringLiteral("участник Анна"));
    EXPECT_EQ(of(5), 0x8Bu);
}

}  // namespace
}  // namespace scoreboard_test
