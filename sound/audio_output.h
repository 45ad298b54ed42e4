#pragma once

#include <QObject>
#include <QString>
#include <QThread>

namespace sound {

class Mixer;
class SinkHolder;

// The mixer played on the default sound output, pulled by the audio device on a thread of its
// own so that no sound work runs on the UI thread. Where there is no device, or it fails while
// playing, failed tells why (on the UI thread) and the output falls silent.
class AudioOutput : public QObject {
    Q_OBJECT
  public:
    explicit AudioOutput(Mixer& mixer, QObject* parent = nullptr);
    ~AudioOutput() override;

    void start();
    void stop();

  signals:
    void failed(const QString& why);

  private:
    QThread thread_;
    SinkHolder* holder_;  // lives on thread_
};

}  // namespace sound
