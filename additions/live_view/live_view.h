#pragma once

#include <QAction>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "additions/live_view/live_snapshot.h"
#include "board/app_options.h"
#include "board/race_events.h"
#include "web/live_server.h"

namespace board {

class BoardFace;

class LiveViewWindow;

// The read-only live view of the race on the club's network: off until the operator switches
// it on from the board's menu (remembered) or --web-port asks for it this run. While it is on,
// every change the board shows is copied into a snapshot and handed to the server's thread;
// nothing else of it runs on the UI thread.
class LiveView : public QObject {
    Q_OBJECT
  public:
    // settings holds the remembered choice; port, when given, is this run's port and switches
    // the view on at once.
    LiveView(board::BoardFace& board, std::unique_ptr<QSettings> settings, std::optional<int> port);
    ~LiveView() override;

    // The race day's entries give the racers' names through this; without it names are "".
    void set_racer_names(RacerNames names);
    const RacerNames& racer_names() const { return names_; }
    // What a room beside the view adds to the server's set-up before each start.
    void set_server_setup(std::function<void(web::ServerConfig&)> setup) {
        server_setup_ = std::move(setup);
    }
    const std::function<void(web::ServerConfig&)>& server_setup() const { return server_setup_; }
    // Lines printed on standard output after the address when the view comes on at start-up.
    void add_start_lines(std::function<QStringList()> lines) {
        start_lines_.push_back(std::move(lines));
    }
    void print_start_lines() const;
    // Where the machine's address on the club's network comes from (tests give their own).
    void set_address_source(std::function<QString()> source) {
        address_source_ = std::move(source);
    }
    // The folder whose results and standings files "/results" publishes.
    void set_results_folder(const QString& folder) { results_folder_ = folder; }

    // Each tells the operator in a message why the view could not come on, and leaves it off.
    bool switch_on();
    void switch_off();
    // The operator's choice from elsewhere than the menu: switched on and remembered, as the
    // menu's item does, without opening the address's window.
    bool choose_on();
    bool is_on() const { return server_ != nullptr; }
    // Switches the view off, and says so, once the machine's address is no longer the one
    // the phones were given; a view on this computer alone moves to the club's network as soon
    // as there is one. A timer asks every few seconds while the view is on.
    void check_address();
    // On, with no network: reached from this computer only, at the loopback address.
    bool local_only() const { return server_ && local_only_; }
    // What the window and standard output say of a view on this computer alone.
    static QString local_only_text();
    // The operator's last choice from the menu.
    bool remembered_on() const;
    // "http://<address>:<port>/" while on.
    QString url() const { return url_; }
    web::LiveServer* server() const { return server_.get(); }
    LiveViewWindow* window() const { return window_.get(); }

    // The remembered port when --web-port gives none.
    static constexpr int default_port = 8080;

    QAction* toggle_action = nullptr;   // "Просмотр в сети" (checkable)
    QAction* address_action = nullptr;  // "Адрес и QR-код…"

  signals:
    // The view came on or went off, or its address changed.
    void changed();
    void racer_names_changed();

  private:
    void publish();
    void follow(const RaceEvent& event);
    void set_on(bool on);
    void show_address(const QString& lan);

    board::BoardFace& board_;
    std::unique_ptr<QSettings> settings_;
    std::optional<int> port_;
    RacerNames names_;
    std::function<QString()> address_source_;
    std::function<void(web::ServerConfig&)> server_setup_;
    std::vector<std::function<QStringList()>> start_lines_;
    QString results_folder_;
    std::unique_ptr<web::LiveServer> server_;
    std::unique_ptr<LiveViewWindow> window_;
    QString address_;  // the club network's, "" with none
    QString url_;
    bool local_only_ = false;
    QTimer address_timer_;
    QTimer snapshot_timer_;
    std::optional<web::RaceSnapshot> published_;
    bool armed_ = false;
};

// Adds the view's items to the board's menu and follows the race; switches the view on when
// --web-port or the remembered choice asks for it, printing the address on standard output.
LiveView* install_live_view(board::BoardFace& board, const AppOptions& options);

}  // namespace board
