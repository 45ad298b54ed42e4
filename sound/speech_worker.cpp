/*
 * Runs a thread that turns posted texts into samples and hands them to the mixer, one call at a
 * time. The thread sleeps until a call is queued and the mixer is not speaking. Neither change
 * signals the condition by itself, so post wakes the thread, and the mixer's end of a call must
 * lead to wake as well.
 */
#include "sound/speech_worker.h"

#include <utility>

#include "sound/mixer.h"
#include "sound/synth.h"

namespace sound {

// The thread member is declared last, so run starts with the queue, lock and condition already
// built.
SpeechWorker::SpeechWorker(Mixer& mixer, std::function<void(const QString&)> on_failure)
    : mixer_(mixer), on_failure_(std::move(on_failure)), thread_([this] { run(); }) {}

SpeechWorker::~SpeechWorker() {
    {
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SpeechWorker::post(const QString& text, int32_t longest_ms) {
    queue_.post({text, longest_ms, steady_ns()});
    wake();
}

void SpeechWorker::clear() {
    queue_.clear();
}

void SpeechWorker::wake() {
    // Taking the lock orders this wake after the worker's look at the queue and the mixer.
    { std::lock_guard lock(lock_); }
    wake_.notify_one();
}

void SpeechWorker::run() {
    Synth synth;
    const QString why = synth.open();
    if (!why.isEmpty() && on_failure_) on_failure_(why);
    const bool ready = why.isEmpty();
    std::unique_lock lock(lock_);
    while (!stop_) {
        wake_.wait(lock, [this] { return stop_ || (!queue_.empty() && !mixer_.speaking()); });
        if (stop_) break;
        std::optional<CallQueue::Call> call = queue_.take(steady_ns());
        // Without a voice the calls are still taken, so the queue drains instead of keeping the
        // wait condition true.
        if (!call || !ready) continue;
        lock.unlock();
        std::vector<int16_t> samples = synth.say(call->text, call->longest_ms);
        // An empty result is not handed over: the mixer reports an end only for a call that had
        // samples.
        if (!samples.empty()) mixer_.speak(std::move(samples));
        lock.lock();
    }
}

}  // namespace sound
