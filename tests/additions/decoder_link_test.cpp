/*
 * Plays the decoder's end of a real connection, a loopback TCP server or the master of a
 * pseudo-terminal, and checks what DecoderLink writes, tells and becomes. Bytes go from the fake's
 * say() through the link's own reading into message_read and fault, which Told collects for
 * comparison. The fake and the link are used from one thread, so waiting goes through pump_until
 * and pump_for instead of blocking calls. Told is connected before open(), because a fault can be
 * told while open() is still running.
 */
#include "additions/decoder/decoder_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <string>
#include <vector>

#include "tests/board/scoreboard_fixture.h"

namespace {

using additions::DecoderLink;
using scoreboard_test::pump_for;
using scoreboard_test::pump_until;
using stations::DecoderAddress;
using stations::DecoderMessage;
using Kind = stations::DecoderMessageKind;

// What the link told, in order.
struct Told {
    std::vector<DecoderMessage> messages;
    std::vector<QString> faults;
    explicit Told(DecoderLink& link) {
        QObject::connect(&link, &DecoderLink::message_read,
                         [this](const DecoderMessage& m) { messages.push_back(m); });
        QObject::connect(&link, &DecoderLink::fault,
                         [this](const QString& text) { faults.push_back(text); });
    }
};

// A decoder on the network: a server on loopback the link connects to.
class TcpDecoder {
  public:
    TcpDecoder() { EXPECT_TRUE(server_.listen(QHostAddress::LocalHost)); }
    DecoderAddress address() const {
        return {DecoderAddress::Kind::tcp, "127.0.0.1", server_.serverPort()};
    }
    // Waits for the link's next connection and makes it the current peer; the socket of an earlier
    // connection is deleted by the reset. say() and hang_up() need this to have succeeded first,
    // as they use peer_.
    bool accept() {
        if (!pump_until([this] { return server_.hasPendingConnections(); })) return false;
        peer_.reset(server_.nextPendingConnection());
        return true;
    }
    // Everything the link wrote so far, once it holds `expected`.
    bool heard(const QByteArray& expected) {
        // Bytes add up over calls, so a text heard earlier still counts. That is why the tests ask
        // for %C&%I& and not just %I&, which also proves nothing was written in between.
        return pump_until([&] {
            if (peer_) heard_ += peer_->readAll();
            return heard_.contains(expected);
        });
    }
    void say(const QByteArray& bytes) {
        peer_->write(bytes);
        peer_->flush();
    }
    void hang_up() { peer_->abort(); }
    QTcpServer& server() { return server_; }
    QByteArray& heard_bytes() { return heard_; }

  private:
    QTcpServer server_;
    // Declared after server_ and so destroyed before it: the server is the parent of its accepted
    // sockets and would otherwise delete this one first, leaving the pointer to delete it again.
    std::unique_ptr<QTcpSocket> peer_;
    QByteArray heard_;
};

TEST(DecoderLinkTcp, ConnectsSaysHelloAndReadsMessagesSplitAnyhow) {
    TcpDecoder decoder;
    DecoderLink link;
    Told told(link);
    link.open(decoder.address());
    ASSERT_TRUE(decoder.accept());
    ASSERT_TRUE(decoder.heard("%C&")) << "the connection's greeting";
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::connected; }));
    EXPECT_EQ(link.state_text(), QStringLiteral("подключён"));
    EXPECT_FALSE(link.last_message_age_ms().has_value());

    // One message in three writes, then two in one.
    for (const char* piece : {"%L1", "A,00", "12AB&"}) {
        // The pieces join to %L1A,0012AB&, and the pump after each lets the link read it alone, so
        // a frame cut in the middle of a number must still come out whole.
        decoder.say(piece);
        pump_for(30);
    }
    decoder.say("%T0100&%L07,2000&");
    ASSERT_TRUE(pump_until([&] { return told.messages.size() == 3; }));
    // Numbers in a frame are hexadecimal: %L1A,0012AB& gives 0x1A and 0x12AB, and %T0100& gives
    // 0x100 with 0 in the place of the crossing's first number.
    EXPECT_EQ(told.messages[0], (DecoderMessage{Kind::crossing, 0x1A, 0x12AB}));
    EXPECT_EQ(told.messages[1], (DecoderMessage{Kind::clock, 0, 0x100}));
    EXPECT_EQ(told.messages[2], (DecoderMessage{Kind::crossing, 0x07, 0x2000}));
    ASSERT_TRUE(link.last_message_age_ms().has_value());
    EXPECT_LT(*link.last_message_age_ms(), 5000);
    EXPECT_TRUE(told.faults.empty());

    EXPECT_TRUE(link.send("%I&"));
    EXPECT_TRUE(decoder.heard("%C&%I&"));
}

TEST(DecoderLinkTcp, CountsWhatIsNoMessage) {
    TcpDecoder decoder;
    DecoderLink link;
    Told told(link);
    link.open(decoder.address());
    ASSERT_TRUE(decoder.accept());
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::connected; }));
    // Skips are counted by run, not by byte: noise and junk make two garbage, %Q& is a closed
    // frame that gives no message and makes one malformed, and %L02,00 makes one unterminated
    // because the next write begins a new frame with % before any & came.
    decoder.say("noise%L1A,0010&junk%Q&%L02,00");
    decoder.say("%L03,0020&");
    ASSERT_TRUE(pump_until([&] { return told.messages.size() == 2; }));
    EXPECT_EQ(told.messages[0], (DecoderMessage{Kind::crossing, 0x1A, 0x10}));
    EXPECT_EQ(told.messages[1], (DecoderMessage{Kind::crossing, 0x03, 0x20}));
    EXPECT_EQ(link.skips().garbage, 2u);
    EXPECT_EQ(link.skips().malformed, 1u);
    EXPECT_EQ(link.skips().unterminated, 1u);
}

TEST(DecoderLinkTcp, ADroppedLinkIsToldOnceAndComesBackByItself) {
    TcpDecoder decoder;
    DecoderLink link;
    link.set_retry_ms(50);
    Told told(link);
    link.open(decoder.address());
    ASSERT_TRUE(decoder.accept());
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::connected; }));

    // Read before close(), after which the server reports port 0; the link keeps trying this same
    // port, so the server must come back on it.
    const quint16 port = decoder.server().serverPort();
    // The listener goes first, so that the retries, 50 ms apart, are refused rather than accepted
    // by a server still waiting.
    decoder.server().close();
    decoder.hang_up();
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::failed; }));
    EXPECT_TRUE(link.state_text().startsWith(QStringLiteral("ошибка: ")))
        << link.state_text().toStdString();
    EXPECT_FALSE(link.send("%F&")) << "nothing is written to a lost line";
    pump_for(400);  // several refused attempts, the decoder still off
    ASSERT_EQ(told.faults.size(), 1u) << "the operator is told once";

    ASSERT_TRUE(decoder.server().listen(QHostAddress::LocalHost, port));
    // Drops the greeting of the first connection, so the %C& awaited below can only be a new one.
    decoder.heard_bytes().clear();
    ASSERT_TRUE(decoder.accept());
    ASSERT_TRUE(decoder.heard("%C&"));
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::connected; }));
    decoder.say("%L05,0100&");
    ASSERT_TRUE(pump_until([&] { return told.messages.size() == 1; }));

    // Lost again after coming back: told again.
    decoder.hang_up();
    // Waits on the count of faults and not on the state: the server is still listening, so the
    // link may be back before a look at the state would catch it failed.
    ASSERT_TRUE(pump_until([&] { return told.faults.size() == 2; }));
}

TEST(DecoderLinkTcp, ClosedStaysClosed) {
    TcpDecoder decoder;
    DecoderLink link;
    link.set_retry_ms(20);
    link.open(decoder.address());
    ASSERT_TRUE(decoder.accept());
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::connected; }));
    link.close();
    EXPECT_EQ(link.state_text(), QStringLiteral("отключён"));
    pump_for(200);
    EXPECT_FALSE(decoder.server().hasPendingConnections()) << "no retry after close";
    EXPECT_EQ(link.state(), DecoderLink::State::closed);
}

// A decoder on a serial line: the master side of a pseudo-terminal, the link on its slave.
class SerialDecoder {
  public:
    SerialDecoder() {
        char name[256] = {};
        termios raw{};
        // Raw mode turns off echo and line editing, so frames pass unchanged and need no newline
        // to be delivered.
        cfmakeraw(&raw);
        EXPECT_EQ(openpty(&master_, &slave_, name, &raw, nullptr), 0);
        path_ = name;
    }
    ~SerialDecoder() {
        pull();
        if (slave_ >= 0) ::close(slave_);
    }
    DecoderAddress address() const { return {DecoderAddress::Kind::serial, path_, 0}; }
    // Keeps the slave open only until the link has it, so the link's close shows at the master.
    void let_go() {
        // Call it after open(): the slave needs one holder throughout, or the master would see a
        // hang-up before the link has the line.
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }
    bool heard(const std::string& expected) {
        return pump_until([&] {
            char buf[256];
            pollfd p{master_, POLLIN, 0};
            // A zero timeout keeps poll from stopping the thread the link is used from, and read
            // is called just when bytes are waiting, since the master blocks by default.
            while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0) break;
                heard_.append(buf, static_cast<std::size_t>(n));
            }
            return heard_.find(expected) != std::string::npos;
        });
    }
    void say(const std::string& bytes) {
        EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Nothing holds the slave open any more.
    bool hung_up() const {
        pollfd p{master_, POLLIN, 0};
        // poll reports POLLHUP whether or not it was asked for; the master gets it once the last
        // slave descriptor is closed, hence let_go() before this can tell anything about the link.
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
    }
    void pull() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string heard_;
};

TEST(DecoderLinkSerial, HandshakeThenMessages) {
    SerialDecoder decoder;
    DecoderLink link;
    Told told(link);
    link.open(decoder.address());
    decoder.let_go();
    ASSERT_TRUE(decoder.heard("%C&"));
    // An opened port proves no decoder behind it, so unlike TCP the state waits for an answer to
    // the greeting.
    EXPECT_EQ(link.state(), DecoderLink::State::connecting);
    decoder.say("%A");
    pump_for(30);
    decoder.say("&%L1A,");
    pump_for(30);
    decoder.say("0400&");
    ASSERT_TRUE(pump_until([&] { return told.messages.size() == 2; }));
    EXPECT_EQ(link.state(), DecoderLink::State::connected);
    EXPECT_EQ(told.messages[0].kind, Kind::answer);
    EXPECT_EQ(told.messages[1], (DecoderMessage{Kind::crossing, 0x1A, 0x400}));
    pump_for(DecoderLink::answer_wait_ms + 100);
    EXPECT_EQ(link.state(), DecoderLink::State::connected) << "the answer stopped the wait";
    EXPECT_TRUE(link.send("%I&"));
    EXPECT_TRUE(decoder.heard("%C&%I&"));
}

TEST(DecoderLinkSerial, NoAnswerIsNoDecoderAndTheLineIsClosed) {
    SerialDecoder decoder;
    DecoderLink link;
    Told told(link);
    link.open(decoder.address());
    decoder.let_go();
    ASSERT_TRUE(decoder.heard("%C&"));
    decoder.say("garbage without a frame");
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::no_answer; }));
    EXPECT_EQ(link.state_text(), QStringLiteral("нет ответа"));
    EXPECT_TRUE(pump_until([&] { return decoder.hung_up(); })) << "the port was closed";
    ASSERT_EQ(told.faults.size(), 1u);
    EXPECT_EQ(told.faults[0], QStringLiteral("нет ответа"));
    EXPECT_TRUE(told.messages.empty());
    EXPECT_EQ(link.skips().garbage, 1u);
}

TEST(DecoderLinkSerial, APulledCableIsAFaultTold) {
    SerialDecoder decoder;
    DecoderLink link;
    link.set_retry_ms(50);
    Told told(link);
    link.open(decoder.address());
    decoder.let_go();
    ASSERT_TRUE(decoder.heard("%C&"));
    decoder.say("%A&");
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::connected; }));
    decoder.pull();
    ASSERT_TRUE(pump_until([&] { return !told.faults.empty(); }));
    EXPECT_NE(link.state(), DecoderLink::State::connected);
    pump_for(300);  // the port is gone: the retries fail, unheard
    EXPECT_EQ(told.faults.size(), 1u);
}

TEST(DecoderLinkSerial, ADecoderFallenSilentIsAskedAgainAndDroppedWithoutAnAnswer) {
    SerialDecoder decoder;
    DecoderLink link;
    link.set_quiet_ms(150);
    // Long enough that no reconnection, which would send its own %C&, mixes into the greetings
    // counted below.
    link.set_retry_ms(60'000);
    Told told(link);
    link.open(decoder.address());
    decoder.let_go();
    ASSERT_TRUE(decoder.heard("%C&"));
    decoder.say("%A&");
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::connected; }));
    // Quiet: asked again, and it answers, so it stays.
    ASSERT_TRUE(decoder.heard("%C&%C&"));
    decoder.say("%A&");
    // The length matters. It outlasts the wait started by the second %C&, but a third %C& sent 150
    // ms after this answer would go unanswered and run out at about answer_wait_ms + 150, so a
    // longer pump could find the link already dropped.
    pump_for(DecoderLink::answer_wait_ms + 100);
    EXPECT_EQ(link.state(), DecoderLink::State::connected);
    EXPECT_TRUE(told.faults.empty());
    // Switched off behind its adapter: asked again, no answer, gone and told once.
    ASSERT_TRUE(decoder.heard("%C&%C&%C&"));
    ASSERT_TRUE(pump_until([&] { return link.state() == DecoderLink::State::no_answer; }));
    ASSERT_EQ(told.faults.size(), 1u);
    EXPECT_EQ(told.faults[0], QStringLiteral("нет ответа"));
}

TEST(DecoderLinkSerial, AMissingPortIsAnError) {
    DecoderLink link;
    Told told(link);
    link.open({DecoderAddress::Kind::serial, "/nonexistent/ttyDECODER", 0});
    // No pump before this: a port that can't be opened has failed and been told by the time open()
    // returns.
    EXPECT_EQ(link.state(), DecoderLink::State::failed);
    EXPECT_TRUE(link.state_text().startsWith(QStringLiteral("ошибка: ")));
    EXPECT_EQ(told.faults.size(), 1u);
}

}  // namespace
