/*
 * Checks how a command line becomes an AppOptions: each parsing test builds an argument list,
 * hands it to parse_app_options and looks at the fields of the result or at ok(). Accepted lines
 * come first, then a table of refused ones run through a single parameterised test, then help and
 * version with their texts. An option left out shows as an empty optional, string or list, which
 * is kept apart from one given as 0 or switched off.
 */
#include "board/app_options.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// The program's name goes first, as in a real argument list, so the parser sees the options from
// the second place on. Texts are read as UTF-8 because a file name may be Cyrillic.
QStringList args(const std::vector<const char*>& list) {
    QStringList out{QStringLiteral("ecoboard")};
    for (const char* a : list) out << QString::fromUtf8(a);
    return out;
}

TEST(AppOptions, NoArgumentsAskNothing) {
    const board::AppOptions o = board::parse_app_options(args({}));
    EXPECT_TRUE(o.ok());
    EXPECT_TRUE(o.entries_file.isEmpty());
    EXPECT_FALSE(o.web_port.has_value());
    EXPECT_FALSE(o.tones.has_value());
    EXPECT_FALSE(o.voice.has_value());
}

TEST(AppOptions, EachOptionIsRead) {
    // Port 0 is a valid request here. Naming only "voice" sets tones to false, not to no value, so
    // sound that was asked for differs from sound never mentioned.
    const board::AppOptions o = board::parse_app_options(
        args({"--entries", "/tmp/Участники.csv", "--web-port", "0", "--sound", "voice"}));
    ASSERT_TRUE(o.ok()) << o.error.toStdString();
    EXPECT_EQ(o.entries_file, QStringLiteral("/tmp/Участники.csv"));
    // An empty optional never equals a value, so this comparison also proves that the port was
    // set.
    EXPECT_EQ(o.web_port, 0);
    EXPECT_EQ(o.tones, false);
    EXPECT_EQ(o.voice, true);
}

TEST(AppOptions, DecoderTakesAHostAndPortOrASerialPort) {
    // Ports 1 and 65535 are the two ends of the accepted range, and an IPv6 host stands in
    // brackets so that its colons are not taken for the one before the port. The text is kept
    // exactly as given.
    for (const char* text : {"tcp:127.0.0.1:5403", "tcp:[::1]:65535", "tcp:decoder.local:1",
                             "serial:/dev/ttyUSB0", "serial:COM3"}) {
        const board::AppOptions o = board::parse_app_options(args({"--decoder", text}));
        ASSERT_TRUE(o.ok()) << text << ": " << o.error.toStdString();
        EXPECT_EQ(o.decoder, QString::fromUtf8(text));
    }
    EXPECT_TRUE(board::parse_app_options(args({})).decoder.isEmpty());
}

TEST(AppOptions, EachJudgeIsAListOfBoatsInTheOrderGiven) {
    using Lists = std::vector<std::vector<int32_t>>;
    // Each --judge adds one list, in the order of the line, and "3,1" stays unsorted. Boat 1 may
    // be in two judges' lists, as in the second case, though not twice in one. The port may come
    // before or after the judges, and the value may follow an equals sign.
    for (const auto& [line, judges] :
         {std::pair{std::vector<const char*>{"--web-port", "0", "--judge", "1,2,3"},
                    Lists{{1, 2, 3}}},
          std::pair{std::vector<const char*>{"--judge", "12", "--web-port", "8080", "--judge",
                                             "3,1", "--judge", "1"},
                    Lists{{12}, {3, 1}, {1}}},
          std::pair{
              std::vector<const char*>{"--web-port", "0", "--judge=1,2,3,4,5,6,7,8,9,10,11,12"},
              Lists{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}}) {
        const board::AppOptions o = board::parse_app_options(args(line));
        ASSERT_TRUE(o.ok()) << o.error.toStdString();
        EXPECT_EQ(o.judges, judges);
    }
    EXPECT_TRUE(board::parse_app_options(args({"--web-port", "0"})).judges.empty());
}

TEST(AppOptions, SoundListsBothOrEither) {
    // The order of the names makes no difference, and a name left out of the list comes back as
    // false.
    for (const auto& [text, tones, voice] :
         {std::tuple{"tones", true, false}, std::tuple{"tones,voice", true, true},
          std::tuple{"voice,tones", true, true}}) {
        const board::AppOptions o = board::parse_app_options(args({"--sound", text}));
        ASSERT_TRUE(o.ok()) << text;
        EXPECT_EQ(o.tones, tones) << text;
        EXPECT_EQ(o.voice, voice) << text;
    }
}

struct Refused {
    const char* name;
    std::vector<const char*> arguments;
};

class AppOptionsRefused : public testing::TestWithParam<Refused> {};

TEST_P(AppOptionsRefused, SaysWhy) {
    const board::AppOptions o = board::parse_app_options(args(GetParam().arguments));
    EXPECT_FALSE(o.ok());
    // Cases whose name begins with "judge" must also have an error that starts with the option.
    // The name "no_judge_value" does not begin so, and that case only has to be refused.
    if (std::string(GetParam().name).starts_with("judge")) {
        EXPECT_TRUE(o.error.startsWith(QStringLiteral("--judge: "))) << o.error.toStdString();
    }
}

// Several cases sit one step outside a limit: 65536 for a port, 0 and 13 for a boat, where 1 to 12
// are taken. Port 0 is refused for the decoder although the web port accepts it. Judges need a web
// port, so the other judge cases supply one to make sure that the list itself is what gets
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppOptionsRefused,
    testing::Values(
        Refused{"port_word", {"--web-port", "http"}},
        Refused{"port_negative", {"--web-port", "-1"}},
        Refused{"port_too_big", {"--web-port", "65536"}}, Refused{"port_missing", {"--web-port"}},
        Refused{"decoder_missing", {"--decoder"}},
        Refused{"decoder_no_kind", {"--decoder", "127.0.0.1:5403"}},
        Refused{"decoder_tcp_no_port", {"--decoder", "tcp:host"}},
        Refused{"decoder_tcp_port_0", {"--decoder", "tcp:h:0"}},
        Refused{"decoder_tcp_port_big", {"--decoder", "tcp:h:65536"}},
        Refused{"decoder_tcp_port_word", {"--decoder", "tcp:h:x1"}},
        Refused{"decoder_tcp_no_host", {"--decoder", "tcp::5403"}},
        Refused{"decoder_v6_bare", {"--decoder", "tcp:::1:5403"}},
        Refused{"decoder_serial_empty", {"--decoder", "serial:"}},
        Refused{"decoder_udp", {"--decoder", "udp:h:5403"}},
        Refused{"sound_unknown", {"--sound", "beep"}},
        Refused{"sound_empty_item", {"--sound", "tones,"}},
        Refused{"unknown_option", {"--fullscreen"}}, Refused{"stray_argument", {"race.csv"}},
        Refused{"entries_empty", {"--entries", ""}},
        Refused{"judge_without_web_port", {"--judge", "1,2"}},
        Refused{"no_judge_value", {"--web-port", "0", "--judge"}},
        Refused{"judge_empty", {"--web-port", "0", "--judge", ""}},
        Refused{"judge_empty_item", {"--web-port", "0", "--judge", "1,,2"}},
        Refused{"judge_trailing_comma", {"--web-port", "0", "--judge", "1,"}},
        Refused{"judge_boat_0", {"--web-port", "0", "--judge", "0,1"}},
        Refused{"judge_boat_13", {"--web-port", "0", "--judge", "13"}},
        Refused{"judge_boat_negative", {"--web-port", "0", "--judge", "-1"}},
        Refused{"judge_boat_word", {"--web-port", "0", "--judge", "1,two"}},
        Refused{"judge_boat_spaced", {"--web-port", "0", "--judge", "1, 2"}},
        Refused{"judge_boat_repeated", {"--web-port", "0", "--judge", "1,2,1"}},
        Refused{"judge_second_bad", {"--web-port", "0", "--judge", "1", "--judge", "2,2"}}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// Help wins over errors wherever it stands on the line, and over --version when both are given;
// version in turn wins over errors. In each case ok() stays true, so a bad port beside --help is
// not reported.
TEST(AppOptions, HelpAndVersionAreAnsweredWhateverElseTheLineHolds) {
    for (const std::vector<const char*>& line : {std::vector<const char*>{"--help"},
                                                 {"-h"},
                                                 {"--web-port", "http", "--help"},
                                                 {"--fullscreen", "-h"},
                                                 {"--help", "--version"},
                                                 {"race.csv", "--help"}}) {
        const board::AppOptions o = board::parse_app_options(args(line));
        EXPECT_TRUE(o.help) << line.back();
        EXPECT_FALSE(o.version) << line.back();
        EXPECT_TRUE(o.ok()) << o.error.toStdString();
    }
    for (const std::vector<const char*>& line :
         {std::vector<const char*>{"--version"}, {"--sound", "beep", "--version"}}) {
        const board::AppOptions o = board::parse_app_options(args(line));
        EXPECT_TRUE(o.version);
        EXPECT_FALSE(o.help);
        EXPECT_TRUE(o.ok()) << o.error.toStdString();
    }
    // Here --help is taken as the value of --entries, not as an option of its own.
    EXPECT_FALSE(board::parse_app_options(args({"--entries", "--help"})).help)
        << "a file named so is no question";
    EXPECT_FALSE(board::parse_app_options(args({})).help);
    EXPECT_FALSE(board::parse_app_options(args({})).version);
}

// One line for each option the parser knows, in Russian.
TEST(AppOptions, HelpListsEveryOptionInALineOfItsOwn) {
    const QStringList lines = board::app_help_text().split(QLatin1Char('\n'));
    ASSERT_TRUE(board::app_help_text().endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Использование: ecoboard")));
    for (const char* option : {"--entries ФАЙЛ", "--web-port N", "--sound СПИСОК",
                               "--decoder АДРЕС", "--judge ЛОДКИ", "-h, --help", "--version"}) {
        const QString name = QString::fromUtf8(option);
        QStringList found;
        for (const QString& line : lines) {
            // The space after the name makes the match whole, and trimming drops the line's
            // indent. An option listed twice or missing fails the count below, which also guards
            // found[0].
            if (line.trimmed().startsWith(name + QLatin1Char(' '))) found << line;
        }
        ASSERT_EQ(found.size(), 1) << option;
        const QString description = found[0].trimmed().mid(name.size()).trimmed();
        EXPECT_TRUE(description.endsWith(QLatin1Char('.'))) << option;
        // One Cyrillic letter is enough, since a description may hold Latin words too; an empty
        // description fails.
        EXPECT_TRUE(std::any_of(description.begin(), description.end(), [](QChar c) {
            return c.script() == QChar::Script_Cyrillic;
        })) << option;
    }
    // Every option given in the help is one the parser takes.
    EXPECT_TRUE(board::parse_app_options(
                    args({"--entries", "a.csv", "--web-port", "8080", "--sound", "tones"}))
                    .ok());
}

TEST(AppOptions, VersionIsTheProjects) {
    // PROJECT_VERSION is a string literal set by the build and is joined to its neighbours at
    // compile time, so the expected text follows the project's version without an edit here.
    EXPECT_EQ(board::app_version_text(), QStringLiteral("ecoboard " PROJECT_VERSION "\n"));
}

}  // namespace
