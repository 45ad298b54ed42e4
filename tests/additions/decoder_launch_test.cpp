/*
 * Checks that the launch description's answer on whether to load the decoder at start agrees with
 * what the decoder does once installed. Each case writes the remembered settings, asks the launch
 * with the given options, then installs the decoder with the same option and compares both with
 * one expected value. Where a connection is expected, it must really arrive at the test's own
 * server.
 */
#include "additions/decoder/decoder_launch.h"

#include <QSettings>
#include <QTcpServer>

#include "additions/decoder/decoder_addition.h"
#include "additions/decoder/decoder_settings.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

namespace decoder_settings = additions::decoder_settings;

// What the program is started with: "PORT" stands for a decoder the test listens as, so that
// nothing else on the machine is reached.
struct LaunchCase {
    const char* name;
    const char* option;      // --decoder
    // Null writes no key at all, while "" stores an empty address; the table has both, and both
    // leave the decoder off.
    const char* remembered;  // the remembered address, or null for none
    const char* boats;       // the remembered boats, or null for none
    // Expected of three things alike: the launch's answer, the installed decoder being configured,
    // and a connection arriving.
    bool on;
};

class DecoderLaunch : public ScoreboardTest, public testing::WithParamInterface<LaunchCase> {
  protected:
    void SetUp() override {
        ScoreboardTest::SetUp();
        decoder_settings::settings().remove(QStringLiteral("decoder"));
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    }
    // Cleared after the case as well as before it, so a remembered address does not reach whatever
    // test runs next.
    void TearDown() override {
        decoder_settings::settings().remove(QStringLiteral("decoder"));
        ScoreboardTest::TearDown();
    }
    // The port is known only once the server listens, so the table carries a placeholder. Text
    // without it, such as "tcp:nowhere", passes through unchanged.
    QString with_port(const char* text) const {
        return QString::fromUtf8(text).replace(QStringLiteral("PORT"),
                                               QString::number(server.serverPort()));
    }
    QTcpServer server;
};

// The module is loaded at start exactly when the decoder, installed, connects at start.
TEST_P(DecoderLaunch, LoadedAtStartExactlyWhenItConnectsAtStart) {
    const LaunchCase& c = GetParam();
    {
        // The inner scope ends this object, and with it any unwritten changes, before the launch
        // and the decoder read the settings.
        QSettings kept = decoder_settings::settings();
        if (c.remembered != nullptr)
            kept.setValue(decoder_settings::address_key, with_port(c.remembered));
        if (c.boats != nullptr)
            kept.setValue(decoder_settings::boats_key, QString::fromUtf8(c.boats));
    }
    board::AppOptions options;
    // A null string stands for no option given, which leaves the remembered address to decide.
    options.decoder = c.option != nullptr ? with_port(c.option) : QString();
    const board::AdditionLaunch launch = board::decoder_launch();
    EXPECT_EQ(launch.name, QStringLiteral("decoder"));
    ASSERT_EQ(launch.items.size(), 1u);
    EXPECT_EQ(launch.items[0].text, QStringLiteral("Декодер…"));
    EXPECT_EQ(launch.on_at_start(options), c.on);

    additions::Decoder* decoder = additions::install_decoder(*form, options.decoder);
    EXPECT_EQ(decoder->configured(), c.on);
    // An off case has no connection to wait for; configured() being false is its check.
    if (c.on) {
        EXPECT_TRUE(pump_until([this] { return server.hasPendingConnections(); }));
    }
}

// Remembered boats alone do not switch the decoder on; an address is needed. One given for this
// run wins over a remembered one, even if that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Table, DecoderLaunch,
    testing::Values(LaunchCase{"Nothing", nullptr, nullptr, nullptr, false},
                    LaunchCase{"OnlyBoatsRemembered", nullptr, nullptr, "1A=1 2B=2", false},
                    LaunchCase{"GivenThisRun", "tcp:127.0.0.1:PORT", nullptr, nullptr, true},
                    LaunchCase{"Remembered", nullptr, "tcp:127.0.0.1:PORT", "1A=1", true},
                    LaunchCase{"RememberedUnreadable", nullptr, "tcp:nowhere", nullptr, false},
                    LaunchCase{"RememberedEmpty", nullptr, "", nullptr, false},
                    LaunchCase{"GivenOverAnUnreadableOne", "tcp:127.0.0.1:PORT", "serial:", nullptr,
                               true}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scoreboard_test
