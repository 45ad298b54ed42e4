#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/crossing_input.h"
#include "sound/mixer.h"

namespace sound {

class AudioOutput;
class SpeechWorker;

// The tones and the voice, on the UI thread: a key's tone is one stored word, a call is posted
// to the speech thread, and the audio device pulls the mix on a thread of its own. It opens the
// output only while something is switched on. The first failure (no device, no voice) is told
// once through failed, and what failed stays silent for the rest of the run.
class SoundService : public QObject, public engine::KeySink {
    Q_OBJECT
  public:
    explicit SoundService(QObject* parent = nullptr);
    ~SoundService() override;

    void set_tones(bool on);
    void set_voice(bool on);
    bool tones() const { return tones_.load(); }
    bool voice() const { return voice_; }

    // Posts a call when the voice is on; never waits. longest_ms: see CallQueue::Call.
    void say(const QString& text, int32_t longest_ms = 0);
    // Forgets the calls not yet spoken (a race cleared away).
    void forget_calls();

    void key_pressed(int32_t racer, bool accepted) noexcept override;

    Mixer& mixer() { return mixer_; }

    // Told of each call posted while the voice is on, on the UI thread; lets a test or a
    // measurement follow the calls without listening to them.
    std::function<void(const QString& text)> call_probe;

  signals:
    // Once per run, with the whole message for the operator.
    void failed(const QString& message);

  private:
    void update_output();
    void report(const QString& why);

    Mixer mixer_;
    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<SpeechWorker> speech_;
    // The same worker for the audio thread's wakes; set once, before any call is posted.
    std::atomic<SpeechWorker*> speech_for_wakes_{nullptr};
    std::atomic<bool> tones_{false};
    bool voice_ = false;
    bool output_failed_ = false;
    bool wanted_before_ = false;
    bool playing_ = false;  // the output asked to play and not failed since
    bool voice_failed_ = false;
    bool reported_ = false;
};

}  // namespace sound
