/*
 * Plays the mixer on the default output device from a dedicated thread. AudioOutput lives with its
 * creator and merely queues open() and close() to SinkHolder, whose timer, sink and sample buffer
 * are used on the sound thread, so they need no lock. While open, a timer renders as many frames
 * as the sink has room for and writes them to its stream. Failures travel back as a queued signal.
 */
#include "sound/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "sound/mixer.h"

namespace sound {
namespace {

// The stream's depth, the longest a tone waits behind what was already handed over, and how
// often the mixer tops it up, the longest a key waits to be rendered.
constexpr int32_t buffer_ms = 25;
constexpr int32_t top_up_ms = 5;

}  // namespace

class SinkHolder : public QObject {
    Q_OBJECT
  public:
    explicit SinkHolder(Mixer& mixer) : mixer_(mixer) {}

    void open() {
        if (sink_) return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            emit failed(QStringLiteral("нет устройства вывода звука."));
            return;
        }
        QAudioFormat format;
        format.setSampleRate(sample_rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            emit failed(QStringLiteral("устройство вывода звука не принимает звук программы."));
            return;
        }
        sink_ = std::make_unique<QAudioSink>(device, format);
        // The size is in bytes, two for each 16-bit mono frame: at 48000 frames a second, 25 ms
        // would be 1200 frames, or 2400 bytes.
        sink_->setBufferSize(sample_rate * buffer_ms / 1000 * 2);
        // Pushed rather than pulled: the device would pull in periods of its own choosing,
        // longer than a tone may wait.
        stream_ = sink_->start();
        if (stream_ == nullptr || sink_->error() == QAudio::OpenError ||
            sink_->error() == QAudio::FatalError) {
            close();
            emit failed(QStringLiteral("устройство вывода звука не открывается."));
            return;
        }
        connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError) {
                close();
                emit failed(QStringLiteral("устройство вывода звука перестало отвечать."));
            }
        });
        // One second of frames, allocated once so that top_up() does not allocate; it also caps a
        // single render.
        samples_.assign(static_cast<size_t>(sample_rate), 0);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &SinkHolder::top_up);
        timer_.start(top_up_ms);
        top_up();
    }

    // Also runs when nothing is open. The timer is disconnected because open() connects it again,
    // and a second connection would run top_up() twice per tick. The sink is disconnected before
    // stop() so that a deliberate stop is not handled as a failure.
    void close() {
        timer_.stop();
        timer_.disconnect(this);
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
        }
        stream_ = nullptr;
        sink_.reset();
    }

  signals:
    void failed(const QString& why);

  private:
    void top_up() {
        if (!sink_ || stream_ == nullptr) return;
        const qsizetype frames = std::min<qsizetype>(sink_->bytesFree() / 2, samples_.size());
        if (frames <= 0) return;
        mixer_.render(samples_.data(), frames);
        stream_->write(reinterpret_cast<const char*>(samples_.data()), frames * 2);
    }

    Mixer& mixer_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* stream_ = nullptr;  // the sink's
    // A child of the holder, so moveToThread() takes it along and it ticks on the sound thread.
    QTimer timer_{this};
    std::vector<int16_t> samples_;
};

AudioOutput::AudioOutput(Mixer& mixer, QObject* parent)
    : QObject(parent), holder_(new SinkHolder(mixer)) {
    thread_.setObjectName(QStringLiteral("sound output"));
    holder_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, holder_, &QObject::deleteLater);
    connect(holder_, &SinkHolder::failed, this, &AudioOutput::failed, Qt::QueuedConnection);
    thread_.start();
}

// Blocks until the sink is closed on its own thread, so the mixer is no longer read after this.
// The thread must still be running its event loop here, and the destructor must not run on that
// thread, or the call would deadlock. The holder is deleted through the finished signal.
AudioOutput::~AudioOutput() {
    QMetaObject::invokeMethod(
        holder_, [h = holder_] { h->close(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void AudioOutput::start() {
    QMetaObject::invokeMethod(
        holder_, [h = holder_] { h->open(); }, Qt::QueuedConnection);
}

void AudioOutput::stop() {
    QMetaObject::invokeMethod(
        holder_, [h = holder_] { h->close(); }, Qt::QueuedConnection);
}

}  // namespace sound

#include "audio_output.moc"
