#pragma once

#include <QObject>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/dispatch.h"

namespace platform {

// Hand-offs through Qt's event loop: served by the main loop and equally by
// the nested loops of modal dialogs and message boxes. Create it on the UI
// thread; close() it once the loop has ended.
class QtDispatcher : public QObject, public Dispatcher {
    Q_OBJECT
public:
    explicit QtDispatcher(QObject* parent = nullptr);
    ~QtDispatcher() override;

    void invoke_and_wait(const std::function<void()>& method) override;
    void close();

protected:
    bool event(QEvent* e) override;

private:
    struct Job;
    void run_queued();
    std::mutex mutex_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool closed_ = false;
};

}  // namespace platform
