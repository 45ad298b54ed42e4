/*
 * Holds one connection to a decoder, by serial port or TCP, and keeps renewing it while an address
 * is set. An attempt opens the device and waits: a serial line counts as connected once a message
 * is read, a socket as soon as it connects. Incoming bytes go through the reader and out as
 * messages. Failures and timeouts end in drop(), which discards the device, reports the fault once
 * per outage and starts the retry timer that leads back to attempt().
 */
#include "additions/decoder/decoder_link.h"

#include <QSerialPort>
#include <QTcpSocket>

namespace additions {
namespace {

// Counted from the drop, not from the attempt: a host that never accepts is tried about every 3000
// + 2000 = 5000 ms.
constexpr int retry_ms = 2000;
// A host that takes no connection at all may keep a socket waiting for minutes.
constexpr int tcp_connect_wait_ms = 3000;

}  // namespace

DecoderLink::DecoderLink(QObject* parent) : QObject(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(retry_ms);
    connect(&retry_, &QTimer::timeout, this, &DecoderLink::attempt);
    // No interval here, because each start gives its own: one wait for a decoder's answer, another
    // for a TCP connection.
    answer_.setSingleShot(true);
    connect(&answer_, &QTimer::timeout, this,
            [this] { drop(State::no_answer, QStringLiteral("нет ответа")); });
    quiet_.setSingleShot(true);
    quiet_.setInterval(quiet_probe_ms);
    // A silent serial line is probed by sending the connect message again. Any message read stops
    // answer_; without one the link is dropped as not answering.
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (state_ != State::connected || device_ == nullptr) return;
        if (!send(stations::decoder_connect)) return;
        answer_.start(answer_wait_ms);
    });
}

DecoderLink::~DecoderLink() {
    if (device_ != nullptr) {
        // Disconnected before closing, since closing a socket can signal a lost connection and
        // would run drop() on an object being destroyed.
        device_->disconnect(this);
        device_->close();
    }
}

void DecoderLink::open(const stations::DecoderAddress& address) {
    close();
    address_ = address;
    told_ = false;
    attempt();
}

void DecoderLink::close() {
    // Without an address neither attempt() nor drop() goes on, so this is what ends the retries.
    address_.reset();
    retry_.stop();
    answer_.stop();
    quiet_.stop();
    if (device_ != nullptr) {
        device_->disconnect(this);
        device_->close();
        // Deleted later because a listener may close the link from within this device's own
        // readyRead signal.
        device_->deleteLater();
        device_ = nullptr;
    }
    set_state(State::closed);
}

// True means the device accepted the whole message for writing, not that the decoder has received
// it. Refused while still connecting, so attempt() writes its handshake straight to the device.
bool DecoderLink::send(std::string_view message) {
    if (device_ == nullptr || !device_->isOpen() || state_ != State::connected) return false;
    const auto size = static_cast<qint64>(message.size());
    return device_->write(message.data(), size) == size;
}

QString DecoderLink::state_text() const {
    switch (state_) {
        case State::closed:
            return QStringLiteral("отключён");
        case State::connecting:
            return QStringLiteral("подключение…");
        case State::connected:
            return QStringLiteral("подключён");
        case State::no_answer:
            return QStringLiteral("нет ответа");
        case State::failed:
            return QStringLiteral("ошибка: ") + why_;
    }
    return {};
}

// Empty until a first message is read. Neither close() nor drop() resets it, so the age runs on
// through an outage.
std::optional<qint64> DecoderLink::last_message_age_ms() const {
    if (!last_message_.isValid()) return std::nullopt;
    return last_message_.elapsed();
}

void DecoderLink::set_state(State state, const QString& why) {
    // The reason is compared too, so a second failure with another cause is still signalled.
    if (state == state_ && why == why_) return;
    state_ = state;
    why_ = why;
    emit state_changed();
}

void DecoderLink::attempt() {
    if (!address_) return;
    if (device_ != nullptr) {
        device_->disconnect(this);
        device_->close();
        device_->deleteLater();
        device_ = nullptr;
    }
    const QString target = QString::fromStdString(address_->target);
    if (address_->kind == stations::DecoderAddress::Kind::serial) {
        auto* port = new QSerialPort(this);
        device_ = port;
        port->setPortName(target);
        port->setBaudRate(baud_rate);
        port->setDataBits(QSerialPort::Data8);
        port->setParity(QSerialPort::NoParity);
        port->setStopBits(QSerialPort::OneStop);
        port->setFlowControl(QSerialPort::NoFlowControl);
        // device_ is already set, so drop() can dispose of the port. The error signal is connected
        // only after a successful open, which keeps a failed open from being handled twice.
        if (!port->open(QIODevice::ReadWrite)) {
            drop(State::failed, port->errorString());
            return;
        }
        connect(port, &QSerialPort::readyRead, this, &DecoderLink::read_ready);
        connect(port, &QSerialPort::errorOccurred, this,
                [this, port](QSerialPort::SerialPortError e) {
                    if (e != QSerialPort::NoError && port == device_)
                        drop(State::failed, port->errorString());
                });
        set_state(State::connecting);
        port->write(stations::decoder_connect.data(),
                    static_cast<qint64>(stations::decoder_connect.size()));
        answer_.start(answer_wait_ms);
        return;
    }
    auto* socket = new QTcpSocket(this);
    device_ = socket;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        answer_.stop();
        // Written before connected() announces the state, so the handshake goes out ahead of
        // whatever a listener sends in response.
        socket->write(stations::decoder_connect.data(),
                      static_cast<qint64>(stations::decoder_connect.size()));
        connected();
    });
    connect(socket, &QTcpSocket::readyRead, this, &DecoderLink::read_ready);
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError) {
        if (socket == device_) drop(State::failed, socket->errorString());
    });
    // A host that hangs up can raise both an error and this signal; the first to arrive clears
    // device_ and disconnects the socket, so the loss is handled once.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == device_) drop(State::failed, QStringLiteral("связь потеряна"));
    });
    set_state(State::connecting);
    socket->connectToHost(target, address_->port);
    answer_.start(tcp_connect_wait_ms);
}

void DecoderLink::read_ready() {
    if (device_ == nullptr) return;
    const QByteArray bytes = device_->readAll();
    const std::vector<stations::DecoderMessage> read =
        reader_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const stations::DecoderMessage& m : read) {
        ++messages_;
        last_message_.start();
        // Any message read shows a decoder at the line, the answer or a crossing already on
        // its way; none is held back for the handshake.
        answer_.stop();
        // Listeners learn of the connection before they get the message that proved it.
        if (state_ == State::connecting) connected();
        watch_quiet();
        emit message_read(m);
        if (device_ == nullptr) return;  // closed by whoever was told
    }
    // When messages were read, their listeners have been told already; bytes that yielded none
    // still need a signal.
    if (!read.empty() || bytes.isEmpty()) return;
    emit state_changed();  // the skipped counts moved
}

void DecoderLink::connected() {
    // Makes the next loss a new outage: five failed attempts in a row give one fault, a loss after
    // reconnecting gives another.
    told_ = false;
    set_state(State::connected);
    watch_quiet();
}

void DecoderLink::watch_quiet() {
    // Over TCP the connection itself tells a decoder gone; a decoder need not answer there.
    if (address_ && address_->kind == stations::DecoderAddress::Kind::serial) quiet_.start();
}

void DecoderLink::drop(State state, const QString& why) {
    answer_.stop();
    quiet_.stop();
    if (device_ != nullptr) {
        QIODevice* gone = device_;
        // Cleared before the device is closed, so a late signal from it no longer matches device_.
        device_ = nullptr;
        gone->disconnect(this);
        gone->close();
        gone->deleteLater();
    }
    set_state(state, state == State::failed ? why : QString());
    if (!told_) {
        told_ = true;
        emit fault(state_text());
    }
    // Comes after the signals on purpose: a listener that closed the link has cleared the address,
    // and no retry may follow.
    if (address_) retry_.start();
}

}  // namespace additions
