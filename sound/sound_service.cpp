#include "sound/sound_service.h"

#include <QMetaObject>
#include <QPointer>

#include "sound/audio_output.h"
#include "sound/speech_worker.h"

namespace sound {

SoundService::SoundService(QObject* parent) : QObject(parent) {
    mixer_.set_speech_done([this] {
        if (SpeechWorker* speech = speech_for_wakes_.load()) speech->wake();
    });
}

SoundService::~SoundService() {
    // The output goes first: it stops the mixer's renders, and with them its wakes.
    output_.reset();
    speech_for_wakes_.store(nullptr);
    speech_.reset();
}

void SoundService::set_tones(bool on) {
    tones_.store(on);
    update_output();
}

void SoundService::set_voice(bool on) {
    voice_ = on;
    if (voice_ && !speech_ && !voice_failed_) {
        QPointer<SoundService> self(this);
        speech_ = std::make_unique<SpeechWorker>(mixer_, [self](const QString& why) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, why] {
                    if (!self) return;
                    self->voice_failed_ = true;
                    self->report(why);
                },
                Qt::QueuedConnection);
        });
        speech_for_wakes_.store(speech_.get());
    }
    if (!voice_ && speech_) speech_->clear();
    update_output();
}

void SoundService::say(const QString& text, int32_t longest_ms) {
    if (voice_ && call_probe && !text.isEmpty()) call_probe(text);
    if (!voice_ || voice_failed_ || output_failed_ || !speech_ || text.isEmpty()) return;
    speech_->post(text, longest_ms);
}

void SoundService::forget_calls() {
    if (speech_) speech_->clear();
}

void SoundService::key_pressed(int32_t /*racer*/, bool accepted) noexcept {
    if (tones_.load(std::memory_order_relaxed)) mixer_.key(accepted);
}

void SoundService::update_output() {
    const bool wanted_now = tones_.load() || voice_;
    // Switched on again after everything was off: the device may be back (the operator started
    // the sound server). The failure is not told again.
    if (wanted_now && !wanted_before_) output_failed_ = false;
    wanted_before_ = wanted_now;
    const bool wanted = wanted_now && !output_failed_;
    if (wanted && !playing_) {
        if (!output_) {
            output_ = std::make_unique<AudioOutput>(mixer_);
            connect(output_.get(), &AudioOutput::failed, this, [this](const QString& why) {
                // The output has closed itself.
                output_failed_ = true;
                playing_ = false;
                report(why);
            });
        }
        output_->start();
        playing_ = true;
    } else if (!wanted && playing_) {
        // Posted, not waited for; nothing wakes for the sound while it is switched off.
        output_->stop();
        playing_ = false;
    }
}

void SoundService::report(const QString& why) {
    if (reported_) return;
    reported_ = true;
    emit failed(QStringLiteral("Звук недоступен: %1 Гонка продолжается без звука.").arg(why));
}

}  // namespace sound
