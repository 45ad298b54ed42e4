/*
 * Builds the window that connects to a decoder and gives transponders to boats. What the operator
 * does goes to the decoder, and the labels and tables are filled again from what the decoder then
 * holds. The decoder's changed signal refreshes the state and the unknown transponders, its
 * boats_changed signal the boats, and a timer twice a second has the boats refreshed and the age
 * redrawn. Two members tie the tables to the code: filling_ tells the program's own cell writes
 * from the operator's, and shown_unknown_ keeps the transponder behind each row of the unknown
 * list.
 */
#include "additions/decoder/decoder_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "additions/decoder/decoder_addition.h"
#include "board/board_face.h"
#include "board/race_time_text.h"
#include "platform/core/clock.h"

namespace additions {
namespace {

// These are positions in the kind box, so they must match the order in which the constructor adds
// its two items.
constexpr int serial_kind = 0;
constexpr int tcp_kind = 1;
constexpr int default_tcp_port = 5403;

}  // namespace

// The boat number is used directly as an index, so it must lie within the decoder's sources; the
// window passes 1 to keyed racers. A boat with no source gives an empty text.
QString source_text(const Decoder& decoder, int32_t boat) {
    switch (decoder.sources()[static_cast<std::size_t>(boat)].from) {
        case TransponderFrom::race:
            return QStringLiteral("на эту гонку");
        case TransponderFrom::entry:
            return QStringLiteral("участник %1").arg(decoder.boat_entry(boat).name);
        case TransponderFrom::remembered:
            return QStringLiteral("запомнен");
        case TransponderFrom::none:
            break;
    }
    return {};
}

// Both divisions round down: 999 ms still counts as just now, 119,999 ms reads as 119 seconds, and
// 120,000 ms as 2 minutes.
QString message_age_text(int64_t ms) {
    if (ms < 1000) return QStringLiteral("только что");
    const int64_t s = ms / 1000;
    if (s < 120) return QStringLiteral("%1 с назад").arg(s);
    return QStringLiteral("%1 мин назад").arg(s / 60);
}

DecoderWindow::DecoderWindow(Decoder& decoder, QWidget* parent)
    : QWidget(parent, Qt::Window), decoder_(decoder) {
    setObjectName(QStringLiteral("DecoderWindow"));
    setWindowTitle(QStringLiteral("Декодер"));

    kind_ = new QComboBox;
    kind_->setObjectName(QStringLiteral("kind"));
    kind_->addItems({QStringLiteral("Последовательный порт"), QStringLiteral("Сеть (TCP)")});
    serial_ = new QComboBox;
    serial_->setObjectName(QStringLiteral("serial"));
    serial_->setEditable(true);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        serial_->addItem(info.systemLocation());
    }
    host_ = new QLineEdit;
    host_->setObjectName(QStringLiteral("host"));
    port_ = new QSpinBox;
    port_->setObjectName(QStringLiteral("port"));
    port_->setRange(1, 65535);
    port_->setValue(default_tcp_port);
    connect_ = new QPushButton(QStringLiteral("Подключить"));
    connect_->setObjectName(QStringLiteral("connect"));
    disconnect_ = new QPushButton(QStringLiteral("Отключить"));
    disconnect_->setObjectName(QStringLiteral("disconnect"));
    state_ = new QLabel;
    state_->setObjectName(QStringLiteral("state"));
    age_ = new QLabel;
    age_->setObjectName(QStringLiteral("age"));
    skipped_ = new QLabel;
    skipped_->setObjectName(QStringLiteral("skipped"));
    counted_ = new QLabel;
    counted_->setObjectName(QStringLiteral("counted"));

    boats_ = new QTableWidget(0, 3);
    boats_->setObjectName(QStringLiteral("boats"));
    boats_->setHorizontalHeaderLabels(
        {QStringLiteral("Лодка"), QStringLiteral("Транспондер"), QStringLiteral("Откуда")});
    boats_->verticalHeader()->hide();
    boats_->horizontalHeader()->setStretchLastSection(true);
    unknown_ = new QTableWidget(0, 3);
    unknown_->setObjectName(QStringLiteral("unknown"));
    unknown_->setHorizontalHeaderLabels({QStringLiteral("Транспондер"),
                                         QStringLiteral("Пересечений"),
                                         QStringLiteral("Последнее")});
    unknown_->verticalHeader()->hide();
    unknown_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    unknown_->setSelectionBehavior(QAbstractItemView::SelectRows);
    unknown_->setSelectionMode(QAbstractItemView::SingleSelection);
    unknown_->horizontalHeader()->setStretchLastSection(true);
    assign_ = new QPushButton(QStringLiteral("Назначить лодке…"));
    assign_->setObjectName(QStringLiteral("assign"));
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);

    auto* where = new QFormLayout;
    where->addRow(QStringLiteral("Подключение:"), kind_);
    where->addRow(QStringLiteral("Порт:"), serial_);
    where->addRow(QStringLiteral("Адрес:"), host_);
    where->addRow(QStringLiteral("Порт TCP:"), port_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(connect_);
    buttons->addWidget(disconnect_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(where);
    layout->addLayout(buttons);
    layout->addWidget(state_);
    layout->addWidget(age_);
    layout->addWidget(skipped_);
    layout->addWidget(counted_);
    layout->addWidget(new QLabel(QStringLiteral("Транспондеры лодок:")));
    layout->addWidget(boats_);
    layout->addWidget(new QLabel(QStringLiteral("Неизвестные транспондеры:")));
    layout->addWidget(unknown_);
    layout->addWidget(assign_);
    layout->addWidget(status_);

    const auto kind_changed = [this] {
        const bool serial = kind_->currentIndex() == serial_kind;
        serial_->setEnabled(serial);
        host_->setEnabled(!serial);
        port_->setEnabled(!serial);
    };
    connect(kind_, &QComboBox::currentIndexChanged, this, kind_changed);
    const std::optional<stations::DecoderAddress> shown =
        decoder_.link().address() ? decoder_.link().address() : decoder_.remembered();
    if (shown && shown->kind == stations::DecoderAddress::Kind::serial) {
        kind_->setCurrentIndex(serial_kind);
        serial_->setCurrentText(QString::fromStdString(shown->target));
    } else {
        // With no address in use or remembered, the window offers TCP on this same computer, and
        // the port box keeps the default set above.
        kind_->setCurrentIndex(tcp_kind);
        host_->setText(shown ? QString::fromStdString(shown->target) : QStringLiteral("127.0.0.1"));
        if (shown) port_->setValue(shown->port);
    }
    // Called by hand because the signal comes only when the index changes: a serial address sets
    // index 0, which the box already has once its items are added, and the host and port would
    // stay enabled.
    kind_changed();

    connect(connect_, &QPushButton::clicked, this, &DecoderWindow::connect_clicked);
    connect(disconnect_, &QPushButton::clicked, this, [this] { decoder_.disconnect_decoder(); });
    connect(boats_, &QTableWidget::cellChanged, this, &DecoderWindow::boat_edited);
    connect(assign_, &QPushButton::clicked, this, &DecoderWindow::offer_boats);
    connect(&decoder_, &Decoder::changed, this, [this] {
        show_state();
        show_unknown();
    });
    connect(&decoder_, &Decoder::boats_changed, this, &DecoderWindow::show_boats);
    // The age grows while nothing arrives and no signal says so, hence the redraw on a timer.
    age_timer_.setInterval(500);
    connect(&age_timer_, &QTimer::timeout, this, [this] {
        // An edit of the entries shows here while the window is open; a boat being typed keeps
        // its text unless its transponder changed meanwhile.
        decoder_.refresh_boats();
        show_state();
    });
    age_timer_.start();
    show_state();
    show_boats();
    show_unknown();
}

// Reads the fields of the chosen kind, with spaces trimmed off the ends of the port or host. An
// empty one stops here with a message and the decoder is not called; a serial address carries 0 as
// its TCP port.
void DecoderWindow::connect_clicked() {
    stations::DecoderAddress address;
    if (kind_->currentIndex() == serial_kind) {
        address = {stations::DecoderAddress::Kind::serial,
                   serial_->currentText().trimmed().toStdString(), 0};
    } else {
        address = {stations::DecoderAddress::Kind::tcp, host_->text().trimmed().toStdString(),
                   static_cast<uint16_t>(port_->value())};
    }
    if (address.target.empty()) {
        status_->setText(kind_->currentIndex() == serial_kind ? QStringLiteral("Не указан порт.")
                                                              : QStringLiteral("Не указан адрес."));
        return;
    }
    status_->clear();
    decoder_.connect_to(address);
}

void DecoderWindow::show_state() {
    const DecoderLink& link = decoder_.link();
    state_->setText(QStringLiteral("Состояние: ") + link.state_text());
    const std::optional<qint64> age = link.last_message_age_ms();
    age_->setText(QStringLiteral("Последнее сообщение: ") +
                  (age ? message_age_text(*age) : QStringLiteral("не было")));
    const stations::DecoderSkips& s = link.skips();
    skipped_->setText(QStringLiteral("Пропущено: мусор %1, слишком длинных %2, оборванных %3, "
                                     "непонятных %4")
                          .arg(s.garbage)
                          .arg(s.overlong)
                          .arg(s.unterminated)
                          .arg(s.malformed));
    const Decoder::Counts& c = decoder_.counts();
    counted_->setText(
        QStringLiteral("Пересечения гонки: засчитано %1, не принято %2, не по порядку "
                       "%3, без старта %4")
            .arg(c.counted)
            .arg(c.refused)
            .arg(c.out_of_order)
            .arg(c.unstarted));
    // Follows whether a decoder is configured, not whether the line is up, so the button stays
    // usable while the link is still trying to connect.
    disconnect_->setEnabled(decoder_.configured());
}

void DecoderWindow::show_boats() {
    // setItem makes the table emit cellChanged at once, during this loop; without the flag the
    // transponders written here would come back through boat_edited as the operator's edits and be
    // sent to the decoder.
    filling_ = true;
    boats_->setRowCount(engine::keyed_racers);
    // Boats count from 1 and rows from 0, so boat 3 is in row 2; boat_edited turns this back with
    // row + 1.
    for (int32_t boat = 1; boat <= engine::keyed_racers; ++boat) {
        auto* number = new QTableWidgetItem(QString::number(boat));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        boats_->setItem(boat - 1, 0, number);
        const std::optional<uint32_t> t = decoder_.boats().transponder_of(boat);
        boats_->setItem(
            boat - 1, 1,
            new QTableWidgetItem(t ? QString::fromStdString(transponder_text(*t)) : QString()));
        auto* from = new QTableWidgetItem(source_text(decoder_, boat));
        from->setFlags(from->flags() & ~Qt::ItemIsEditable);
        boats_->setItem(boat - 1, 2, from);
    }
    filling_ = false;
}

// Takes an edit of the transponder column to the decoder: empty text takes the boat's transponder
// away, hex digits assign one, and other text is refused with a message.
void DecoderWindow::boat_edited(int row, int column) {
    if (filling_ || column != 1) return;
    const int32_t boat = row + 1;
    const QString text = boats_->item(row, 1)->text().trimmed();
    // Said where the change does not outlast the race, so that nobody expects the entries changed.
    const QString for_race =
        decoder_.for_this_race(boat)
            ? QStringLiteral("Лодка %1: изменено на эту гонку; в списке участников — как было.")
                  .arg(boat)
            : QString();
    // Tested before parsing, because parse_transponder refuses an empty text and clearing a cell
    // would be reported as a bad number.
    if (text.isEmpty()) {
        decoder_.unassign_boat(boat);
        status_->setText(for_race);
    } else if (const std::optional<uint32_t> t = parse_transponder(text.toStdString())) {
        decoder_.assign(*t, boat);
        status_->setText(for_race);
    } else {
        status_->setText(
            QStringLiteral("«%1» — не номер транспондера: нужны шестнадцатеричные цифры, "
                           "например 1A.")
                .arg(text));
    }
    // Filled again whatever the outcome: a refused text gives way to the transponder the boat
    // still has, and an accepted one is shown in upper case.
    show_boats();
}

// Rewrites the list while keeping the operator's choice. Rows follow the map's order by number, so
// a new transponder can push others down: with 1A selected in row 0, the arrival of 0B moves it to
// row 1, and the selection has to move with it.
void DecoderWindow::show_unknown() {
    const auto& unknown = decoder_.boats().unknown();
    const int32_t start = decoder_.board().race_data().race_start_ms.load();
    const int selected = unknown_->currentRow();
    // Read before the list is cleared below, since shown_unknown_ is what links the selected row
    // to its transponder's number.
    const uint32_t kept = selected >= 0 && selected < static_cast<int>(shown_unknown_.size())
                              ? shown_unknown_[static_cast<std::size_t>(selected)]
                              : 0;
    shown_unknown_.clear();
    unknown_->setRowCount(static_cast<int>(unknown.size()));
    int row = 0;
    for (const auto& [transponder, u] : unknown) {
        shown_unknown_.push_back(transponder);
        unknown_->setItem(
            row, 0, new QTableWidgetItem(QString::fromStdString(transponder_text(transponder))));
        unknown_->setItem(row, 1, new QTableWidgetItem(QString::number(u.count)));
        unknown_->setItem(
            row, 2,
            new QTableWidgetItem(board::race_time_text(platform::ms_since(start, u.last_ms))));
        // The row is tested as well as the value: kept is 0 when nothing was selected, but 0 is
        // also a number a transponder can have.
        if (selected >= 0 && transponder == kept) unknown_->setCurrentCell(row, 0);
        ++row;
    }
    assign_->setEnabled(!unknown.empty());
}

void DecoderWindow::offer_boats() {
    int row = unknown_->currentRow();
    if (row < 0 && shown_unknown_.size() == 1) row = 0;
    if (row < 0 || row >= static_cast<int>(shown_unknown_.size())) {
        status_->setText(QStringLiteral("Выберите транспондер в списке."));
        return;
    }
    // Copied out by value, because the menu stays open while crossings arrive: show_unknown may
    // rewrite the list meanwhile, and the choice must still go to the transponder that was
    // selected.
    const uint32_t transponder = shown_unknown_[static_cast<std::size_t>(row)];
    // One boat is offered even with a racer count of 0, and none beyond the keyed racers, which is
    // as far as the boats' table goes.
    const int32_t racers =
        std::clamp(decoder_.board().race_data().racer_count.load(), 1, engine::keyed_racers);
    // Opened without a loop of its own, so nothing waits for the choice.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("boats_menu"));
    // popup returns at once, so the menu outlives this method and has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int32_t boat = 1; boat <= racers; ++boat) {
        QAction* a = menu->addAction(QStringLiteral("Лодка %1").arg(boat));
        connect(a, &QAction::triggered, this, [this, transponder, boat] {
            decoder_.assign(transponder, boat);
            status_->setText(QStringLiteral("Транспондер %1 — лодка %2.")
                                 .arg(QString::fromStdString(transponder_text(transponder)))
                                 .arg(boat));
            show_boats();
        });
    }
    menu->popup(assign_->mapToGlobal(QPoint(0, assign_->height())));
}

}  // namespace additions
