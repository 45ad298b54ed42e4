#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>
#include <string_view>

#include "stations/decoder_address.h"
#include "stations/decoder_protocol.h"

class QIODevice;

namespace additions {

// The line to a transponder decoder, over a serial port or TCP, on the UI thread's event loop
// through Qt's asynchronous I/O: nothing here waits. Once opened it keeps itself connected: a
// pulled cable, a decoder switched off or a dropped connection closes the line and it tries
// again every retry interval, until closed.
class DecoderLink : public QObject {
    Q_OBJECT
  public:
    enum class State { closed, connecting, connected, no_answer, failed };
    static constexpr int answer_wait_ms = 500;  // a decoder on a serial line answers "%C&" by then
    static constexpr int baud_rate = 19200;

    explicit DecoderLink(QObject* parent = nullptr);
    ~DecoderLink() override;

    void open(const stations::DecoderAddress& address);
    void close();
    const std::optional<stations::DecoderAddress>& address() const { return address_; }

    // Written when connected; dropped otherwise (the decoder is told again what it missed by
    // whoever follows the race).
    bool send(std::string_view message);

    State state() const { return state_; }
    // "подключён", "нет ответа", "ошибка: …", "подключение…", "отключён"
    QString state_text() const;
    // Since the last message read; nullopt before the first.
    std::optional<qint64> last_message_age_ms() const;
    const stations::DecoderSkips& skips() const { return reader_.skips(); }
    uint64_t messages() const { return messages_; }

    void set_retry_ms(int ms) { retry_.setInterval(ms); }
    // A serial line silent this long is asked "%C&" again: a decoder switched off behind an
    // adapter that stays plugged in gives the port no error, only silence.
    static constexpr int quiet_probe_ms = 5000;
    void set_quiet_ms(int ms) { quiet_.setInterval(ms); }

  signals:
    void message_read(const stations::DecoderMessage& message);
    void state_changed();
    // The line was lost or could not be opened; told once until it is connected again.
    void fault(const QString& text);

  private:
    void attempt();
    void read_ready();
    void drop(State state, const QString& why);
    void set_state(State state, const QString& why = {});
    void connected();
    void watch_quiet();

    std::optional<stations::DecoderAddress> address_;
    QPointer<QIODevice> device_;
    stations::DecoderReader reader_;
    State state_ = State::closed;
    QString why_;
    bool told_ = false;
    QTimer retry_;
    QTimer answer_;
    QTimer quiet_;
    QElapsedTimer last_message_;
    uint64_t messages_ = 0;
};

}  // namespace additions
