#include "additions/live_view/live_view.h"

#include <cstdio>

#include "additions/live_view/lan_address.h"
#include "additions/live_view/live_view_settings.h"
#include "additions/live_view/live_view_window.h"
#include "board/board_face.h"
#include "board/board_menu.h"
#include "board/race_events.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_folder.h"

namespace board {

namespace {

using live_view_settings::on_key;
using live_view_settings::port_key;

QString failure_text(web::StartError error, int port) {
    const QString head = QStringLiteral("Просмотр в сети не включён: ");
    const QString tail = QStringLiteral(" Гонка идёт как обычно.");
    switch (error) {
        case web::StartError::port_taken:
            return head +
                   QStringLiteral("порт %1 занят другой программой или закрыт для неё.").arg(port) +
                   tail;
        case web::StartError::address_unavailable:
            return head + QStringLiteral("компьютер не подключён к сети.") + tail;
        case web::StartError::other:
        case web::StartError::none:
            break;
    }
    return head + QStringLiteral("сеть недоступна.") + tail;
}

}  // namespace

LiveView::LiveView(board::BoardFace& board, std::unique_ptr<QSettings> settings,
                   std::optional<int> port)
    : QObject(&board.board_window()), board_(board), settings_(std::move(settings)), port_(port) {
    address_source_ = lan_address;
    board_.menu().begin_section(QStringLiteral("Просмотр в сети"));
    toggle_action = board_.menu().menu()->addAction(QStringLiteral("Просмотр в сети"));
    toggle_action->setCheckable(true);
    address_action = board_.menu().menu()->addAction(QStringLiteral("Адрес и QR-код…"));
    address_action->setEnabled(false);
    connect(toggle_action, &QAction::triggered, this, [this](bool checked) {
        settings_->setValue(on_key, checked);
        if (!checked) return switch_off();
        if (switch_on()) window_->show();
    });
    connect(address_action, &QAction::triggered, this, [this] {
        if (!window_) return;
        window_->show();
        window_->raise();
    });
    board_.events().subscribe([this](const RaceEvent& event) { follow(event); });
    // The snapshot is taken once the event that showed the change is over, so the panel is up
    // before it, and the changes of one moment (a lap and its places) make one snapshot.
    snapshot_timer_.setSingleShot(true);
    snapshot_timer_.setInterval(0);
    connect(&snapshot_timer_, &QTimer::timeout, this, [this] { publish(); });
    // The address of a re-joined network is not the one the phones were given.
    address_timer_.setInterval(5000);
    connect(&address_timer_, &QTimer::timeout, this, [this] { check_address(); });
}

LiveView::~LiveView() = default;

bool LiveView::remembered_on() const {
    return settings_->value(on_key, false).toBool();
}

void LiveView::set_racer_names(RacerNames names) {
    names_ = std::move(names);
    publish();
    emit racer_names_changed();
}

bool LiveView::switch_on() {
    if (server_) return true;
    const QString address = address_source_();
    const int port = port_.value_or(settings_->value(port_key, default_port).toInt());
    // Every address of the machine, the loopback one too: with no network the view is still
    // there for this computer, and reachable from the network the moment it comes up.
    web::ServerConfig config;
    config.port = static_cast<uint16_t>(port);
    // Asked only now: finding the folder may create it, which a view left off never does.
    if (results_folder_.isEmpty()) results_folder_ = protocol::protocol_folder();
    config.results_folder = std::filesystem::path(results_folder_.toStdU16String());
    if (server_setup_) server_setup_(config);
    web::StartResult started = web::LiveServer::start(config);
    const web::StartError error = started.error;
    server_ = std::move(started.server);
    if (!server_) {
        set_on(false);
        platform::show_message(failure_text(error, port));
        return false;
    }
    // The port the system chose stays this run's, so pages reconnect after the view comes back.
    if (port_) port_ = server_->port();
    set_on(true);
    show_address(address);
    address_timer_.start();
    publish();
    emit changed();
    return true;
}

bool LiveView::choose_on() {
    settings_->setValue(on_key, true);
    return switch_on();
}

void LiveView::switch_off() {
    address_timer_.stop();
    server_.reset();
    published_.reset();
    url_.clear();
    if (window_) window_->hide();
    const bool was_on = toggle_action->isChecked();
    set_on(false);
    if (was_on) emit changed();
}

void LiveView::set_on(bool on) {
    toggle_action->setChecked(on);
    address_action->setEnabled(on);
    if (!on) address_action->setText(QStringLiteral("Адрес и QR-код…"));
}

QString LiveView::local_only_text() {
    return QStringLiteral(
        "Компьютер не подключён к сети: просмотр открывается только на этом "
        "компьютере. Когда сеть появится, адрес и код сменятся сами.");
}

void LiveView::show_address(const QString& lan) {
    address_ = lan;
    local_only_ = lan.isEmpty();
    url_ = QStringLiteral("http://%1:%2/").arg(view_address(lan), QString::number(server_->port()));
    address_action->setText(local_only_ ? QStringLiteral("Адрес и QR-код… (только этот компьютер)")
                                        : QStringLiteral("Адрес и QR-код…"));
    if (!window_) window_ = std::make_unique<LiveViewWindow>();
    window_->show_address(url_, local_only_ ? local_only_text() : QString());
    // Told by switch_on itself once the view is wholly on.
    if (address_timer_.isActive()) emit changed();
}

void LiveView::check_address() {
    const QString now = address_source_();
    if (!server_ || now == address_) return;
    // Nobody was given an address of the network yet: the first one is simply shown.
    if (local_only_) return show_address(now);
    switch_off();
    platform::show_message(
        now.isEmpty()
            ? QStringLiteral("Просмотр в сети выключен: компьютер отключился от сети. "
                             "Гонка идёт как обычно.")
            : QStringLiteral("Просмотр в сети выключен: адрес компьютера в сети изменился "
                             "(был %1, теперь %2). Включите просмотр снова в меню табло и "
                             "покажите новый код. Гонка идёт как обычно.")
                  .arg(address_, now));
}

void LiveView::follow(const RaceEvent& event) {
    switch (event.kind) {
        case RaceEventKind::armed:
            armed_ = true;
            break;
        case RaceEventKind::started:
        case RaceEventKind::restarted:
        case RaceEventKind::cancelled:
        case RaceEventKind::restored:
            armed_ = false;
            break;
        case RaceEventKind::racer_shown:
        case RaceEventKind::places_shown:
        case RaceEventKind::clock_shown:
        case RaceEventKind::stopped:
        case RaceEventKind::finished:
        case RaceEventKind::confirmed:
        case RaceEventKind::corrected:
            break;
    }
    if (server_ && !snapshot_timer_.isActive()) snapshot_timer_.start();
}

void LiveView::publish() {
    if (!server_) return;
    web::RaceSnapshot snapshot = live_snapshot(board_, armed_, names_);
    // The clock is told many times a second while its digits stand; the pages get changes only.
    if (published_ && *published_ == snapshot) return;
    published_ = snapshot;
    server_->publish(std::make_unique<const web::RaceSnapshot>(std::move(snapshot)));
}

void LiveView::print_start_lines() const {
    for (const auto& lines : start_lines_) {
        for (const QString& line : lines()) std::printf("%s\n", line.toUtf8().constData());
    }
}

LiveView* install_live_view(board::BoardFace& board, const AppOptions& options) {
    auto* view = new LiveView(
        board, std::make_unique<QSettings>(QStringLiteral("ecoboard"), QStringLiteral("ecoboard")),
        options.web_port);
    if (options.web_port || view->remembered_on()) {
        // Once the board is up, so a message about a taken port comes over it.
        QTimer::singleShot(0, view, [view] {
            if (!view->switch_on()) return;
            std::printf("%s\n", view->url().toUtf8().constData());
            if (view->local_only()) {
                std::printf("%s\n", LiveView::local_only_text().toUtf8().constData());
            }
            view->print_start_lines();
            std::fflush(stdout);
        });
    }
    return view;
}

}  // namespace board
