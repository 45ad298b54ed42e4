/*
 * Shows the judges' set-up and turns its controls into calls on Judges. An edit makes a round
 * trip: the control calls a setter, Judges emits setup_changed, and sync redraws the controls from
 * setup(). Signals are blocked while they are redrawn, or the redraw would come back as an edit.
 * Rows live in panels_ under the judge's number, and their handlers hold that number, not a
 * pointer, so a signal from a row already dropped finds nothing. The links depend on the live view
 * as well, so show_server draws them again when it changes.
 */
#include "additions/live_view/judges_window.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QScrollArea>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "additions/live_view/judges.h"
#include "additions/live_view/live_view.h"
#include "additions/live_view/qr_image.h"
#include "board/remembered_window.h"
#include "platform/qt/shell.h"

namespace board {

namespace {

// Twelve boxes "1".."12" in a row; index 0 stays null.
std::array<QCheckBox*, 13> boat_boxes(QWidget* parent, QHBoxLayout* row, const QString& name) {
    std::array<QCheckBox*, 13> boxes{};
    for (int32_t boat = 1; boat <= Judges::boats; ++boat) {
        boxes[boat] = new QCheckBox(QString::number(boat), parent);
        boxes[boat]->setObjectName(name + QString::number(boat));
        row->addWidget(boxes[boat]);
    }
    row->addStretch();
    return boxes;
}

// The code of a link, its modules as large as it takes to be at least `side` pixels across.
QPixmap code_of(const QString& link, int side) {
    const QImage unit = qr_image(link, 1);
    // Without this a null image would bring a division by its zero width below.
    if (unit.isNull()) return {};
    // The first image, at one pixel a module, gives the width in modules, and the division rounds
    // up: for a side of 200 and a width of 33, (200 + 32) / 33 = 7, so the code is 231 pixels
    // across. Under 4 pixels a module it does not go, even if the code then outgrows the side.
    const int module = std::max(4, (side + unit.width() - 1) / unit.width());
    return QPixmap::fromImage(qr_image(link, module));
}

}  // namespace

QString judge_link(const QString& view_url, const std::string& token) {
    // An empty link is the sign show_link goes by to disable copying and clear the code.
    if (view_url.isEmpty()) return {};
    QString link = view_url;
    if (!link.endsWith(QLatin1Char('/'))) link += QLatin1Char('/');
    return link + QStringLiteral("judge/") + QString::fromStdString(token);
}

JudgesWindow::JudgesWindow(Judges& judges, LiveView& view, QWidget* parent)
    : QWidget(parent, Qt::Window), judges_(judges), view_(view) {
    setObjectName(QStringLiteral("JudgesWindow"));
    setWindowTitle(QStringLiteral("Судьи"));
    auto* layout = new QVBoxLayout(this);

    server_hint = new QWidget(this);
    server_hint->setObjectName(QStringLiteral("JudgesServerHint"));
    auto* hint_row = new QHBoxLayout(server_hint);
    hint_row->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QLabel(QStringLiteral("Ссылки судей работают, когда включён просмотр в сети"),
                            server_hint);
    hint->setWordWrap(true);
    switch_on_button = new QPushButton(QStringLiteral("Включить просмотр в сети"), server_hint);
    switch_on_button->setObjectName(QStringLiteral("JudgesSwitchOn"));
    hint_row->addWidget(hint, 1);
    hint_row->addWidget(switch_on_button);
    layout->addWidget(server_hint);
    // The click does not hide the hint itself; show_server does, once the view signals its change
    // and is on.
    connect(switch_on_button, &QPushButton::clicked, this, [this] { view_.choose_on(); });
    local_note = new QLabel(LiveView::local_only_text(), this);
    local_note->setObjectName(QStringLiteral("JudgesLocalNote"));
    local_note->setWordWrap(true);
    layout->addWidget(local_note);

    auto* keyboard_row = new QHBoxLayout;
    keyboard_row->addWidget(new QLabel(QStringLiteral("Клавиатура считает лодки"), this));
    keyboard_boats = boat_boxes(this, keyboard_row, QStringLiteral("KeyboardBoat"));
    layout->addLayout(keyboard_row);
    for (int32_t boat = 1; boat <= Judges::boats; ++boat) {
        connect(keyboard_boats[boat], &QCheckBox::toggled, this, [this] {
            std::array<bool, 13> counted{};
            // The setter takes the whole array, so a single toggle reads all twelve boxes again;
            // index 0 stays false.
            for (int32_t k = 1; k <= Judges::boats; ++k)
                counted[k] = keyboard_boats[k]->isChecked();
            judges_.set_keyboard_boats(counted);
        });
    }

    auto* rule_row = new QHBoxLayout;
    rule_row->addWidget(new QLabel(QStringLiteral("Круг засчитан, когда его отметил"), this));
    rule = new QComboBox(this);
    rule->setObjectName(QStringLiteral("JudgesRule"));
    // The order is relied on elsewhere: index 1 means the majority both in the handler below and
    // in sync.
    rule->addItems({QStringLiteral("любой"), QStringLiteral("большинство")});
    rule->setToolTip(
        QStringLiteral("любой — хотя бы один из считающих лодку; большинство — больше половины "
                       "считающих её"));
    rule_row->addWidget(rule);
    rule_row->addStretch();
    add_button = new QPushButton(QStringLiteral("Добавить судью"), this);
    add_button->setObjectName(QStringLiteral("JudgesAdd"));
    rule_row->addWidget(add_button);
    layout->addLayout(rule_row);
    // Connected after addItems, because filling an empty combo box selects its first item and
    // emits currentIndexChanged. Connected earlier, that would call set_majority(false) over a
    // kept majority.
    connect(rule, &QComboBox::currentIndexChanged, this,
            [this](int index) { judges_.set_majority(index == 1); });
    connect(add_button, &QPushButton::clicked, this, [this] { judges_.add_judge(); });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list_ = new QVBoxLayout(list);
    // This stretch stays the last item and holds the rows at the top; sync counts on it when it
    // inserts at count() - 1.
    list_->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    layout->addWidget(new QLabel(QStringLiteral("Что было со страницами судей:"), this));
    notices = new QPlainTextEdit(this);
    notices->setObjectName(QStringLiteral("JudgesNotices"));
    notices->setReadOnly(true);
    // The same limit as the list Judges keeps, so the text does not grow through a long day.
    notices->setMaximumBlockCount(static_cast<int>(Judges::kept_notices));
    notices->setFixedHeight(notices->fontMetrics().lineSpacing() * 6);
    // The lines told before the window existed. Later ones come through noticed, connected below
    // in the same run of the constructor, so no queued notice can slip in between.
    for (const QString& line : judges_.notices()) notices->appendPlainText(line);
    layout->addWidget(notices);

    connect(&judges_, &Judges::setup_changed, this, [this] { sync(); });
    connect(&judges_, &Judges::connection_changed, this,
            [this](int32_t number) { show_state(number); });
    connect(&judges_, &Judges::noticed, notices, &QPlainTextEdit::appendPlainText);
    connect(&view_, &LiveView::changed, this, [this] { show_server(); });

    resize(760, 720);
    remember_window(this, QStringLiteral("judges"));
    // The signals tell only of changes from here on, so the first drawing is made by hand.
    sync();
    show_server();
}

void JudgesWindow::sync() {
    const event::JudgeSetup& setup = judges_.setup();
    for (int32_t boat = 1; boat <= Judges::boats; ++boat) {
        // Unblocked, the first box to change would send a half-updated row to set_keyboard_boats
        // and overwrite the set-up being shown.
        const QSignalBlocker quiet(keyboard_boats[boat]);
        keyboard_boats[boat]->setChecked(setup.keyboard[boat]);
    }
    {
        const QSignalBlocker quiet(rule);
        rule->setCurrentIndex(setup.majority ? 1 : 0);
    }
    // A revoked judge's row goes once its own click is over.
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (judges_.judge(it->first)) {
            ++it;
            continue;
        }
        it->second.box->hide();
        it->second.box->deleteLater();
        // The entry goes now although the widgets live until the event loop runs again; a signal
        // they send meanwhile finds no panel and changes nothing.
        it = panels_.erase(it);
    }
    for (const event::JudgeEntry& judge : setup.judges) {
        // A number already shown keeps its row and is only refilled, so after start_with a new
        // judge 1 would take over the old one's row.
        auto it = panels_.find(judge.number);
        if (it == panels_.end()) {
            it = panels_.emplace(judge.number, make_panel(judge.number)).first;
            // In the set-up's order, before the list's closing stretch.
            list_->insertWidget(list_->count() - 1, it->second.box);
        }
        fill(it->second, judge.number);
    }
}

// Builds an empty row and wires it; the values come from fill, which sync calls next. The Panel is
// a local returned by value and stored in the map, so handlers must not capture a reference to it
// and look it up by number instead.
JudgesWindow::Panel JudgesWindow::make_panel(int32_t number) {
    Panel panel;
    // Made without a parent: insertWidget in sync gives it to the list's widget, which owns it
    // from then on.
    panel.box = new QGroupBox(QStringLiteral("Судья %1").arg(number));
    panel.box->setObjectName(QStringLiteral("Judge%1").arg(number));
    auto* grid = new QGridLayout(panel.box);

    grid->addWidget(new QLabel(QStringLiteral("Имя:"), panel.box), 0, 0);
    panel.name = new QLineEdit(panel.box);
    panel.name->setObjectName(QStringLiteral("JudgeName"));
    panel.name->setPlaceholderText(QStringLiteral("судья %1").arg(number));
    grid->addWidget(panel.name, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Лодки:"), panel.box), 1, 0, Qt::AlignTop);
    // Two rows of six, so that the row and its code fit the window's width.
    auto* boat_grid = new QGridLayout;
    for (int32_t boat = 1; boat <= Judges::boats; ++boat) {
        panel.boats[boat] = new QCheckBox(QString::number(boat), panel.box);
        panel.boats[boat]->setObjectName(QStringLiteral("JudgeBoat%1").arg(boat));
        // Boat 6 lands in row 0, column 5, and boat 7 in row 1, column 0.
        boat_grid->addWidget(panel.boats[boat], (boat - 1) / 6, (boat - 1) % 6);
    }
    // Column 6 holds no box and takes the spare width, which keeps the boxes packed to the left.
    boat_grid->setColumnStretch(6, 1);
    grid->addLayout(boat_grid, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Ссылка:"), panel.box), 2, 0);
    auto* link_row = new QHBoxLayout;
    panel.link = new QLineEdit(panel.box);
    panel.link->setObjectName(QStringLiteral("JudgeLink"));
    panel.link->setReadOnly(true);
    panel.link->setMinimumWidth(160);
    panel.copy = new QPushButton(QStringLiteral("Копировать"), panel.box);
    panel.copy->setObjectName(QStringLiteral("JudgeCopy"));
    link_row->addWidget(panel.link, 1);
    link_row->addWidget(panel.copy);
    grid->addLayout(link_row, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Страница:"), panel.box), 3, 0);
    auto* state_row = new QHBoxLayout;
    panel.state = new QLabel(panel.box);
    panel.state->setObjectName(QStringLiteral("JudgeState"));
    panel.revoke = new QPushButton(QStringLiteral("Отозвать"), panel.box);
    panel.revoke->setObjectName(QStringLiteral("JudgeRevoke"));
    state_row->addWidget(panel.state, 1);
    state_row->addWidget(panel.revoke);
    grid->addLayout(state_row, 3, 1);

    panel.code = new QLabel(panel.box);
    panel.code->setObjectName(QStringLiteral("JudgeCode"));
    panel.code->setMinimumSize(code_side_px, code_side_px);
    panel.code->setAlignment(Qt::AlignCenter);
    grid->addWidget(panel.code, 0, 2, 5, 1);
    // The code spans rows 0 to 4. The empty row 4 takes up its extra height, so the four rows
    // beside it are not pulled apart.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);

    // The name is taken once its editing is over, not at every letter: each change is saved.
    connect(panel.name, &QLineEdit::editingFinished, this, [this, number] {
        const auto it = panels_.find(number);
        if (it != panels_.end()) judges_.set_name(number, it->second.name->text());
    });
    for (int32_t boat = 1; boat <= Judges::boats; ++boat) {
        connect(panel.boats[boat], &QCheckBox::toggled, this, [this, number] {
            const auto it = panels_.find(number);
            if (it == panels_.end()) return;
            std::vector<int32_t> watched;
            for (int32_t k = 1; k <= Judges::boats; ++k) {
                if (it->second.boats[k]->isChecked()) watched.push_back(k);
            }
            // This call brings sync back before it returns, and sync may erase panels, so `it` is
            // not used after it.
            judges_.set_boats(number, std::move(watched));
        });
    }
    connect(panel.copy, &QPushButton::clicked, this, [this, number] {
        const auto it = panels_.find(number);
        // An empty link would replace what the clipboard holds with nothing.
        if (it == panels_.end() || it->second.link->text().isEmpty()) return;
        QGuiApplication::clipboard()->setText(it->second.link->text());
    });
    connect(panel.revoke, &QPushButton::clicked, this, [this, number] {
        const event::JudgeEntry* judge = judges_.judge(number);
        if (!judge) return;
        if (!platform::ask_yes_no(
                QStringLiteral("Отозвать ссылку: %1? Его страница перестанет принимать нажатия, "
                               "его нажатия в этом заезде останутся.")
                    .arg(judge_label(*judge))))
            return;
        // Only the number is used after the question, not the pointer, since the judges may have
        // changed while it was open; revoke returns false for one already gone.
        judges_.revoke(number);
    });
    return panel;
}

void JudgesWindow::fill(Panel& panel, int32_t number) {
    const event::JudgeEntry* judge = judges_.judge(number);
    if (!judge) return;
    const QString name = QString::fromStdString(judge->name);
    // A name being typed is not overwritten by another change.
    if (!panel.name->hasFocus() && panel.name->text() != name) {
        const QSignalBlocker quiet(panel.name);
        panel.name->setText(name);
    }
    for (int32_t boat = 1; boat <= Judges::boats; ++boat) {
        // Unblocked, a box that changes would call set_boats with the row half filled and alter
        // judge->boats while this loop is reading it.
        const QSignalBlocker quiet(panel.boats[boat]);
        panel.boats[boat]->setChecked(std::find(judge->boats.begin(), judge->boats.end(), boat) !=
                                      judge->boats.end());
    }
    show_link(panel, number);
    show_state(number);
}

void JudgesWindow::show_link(Panel& panel, int32_t number) {
    const event::JudgeEntry* judge = judges_.judge(number);
    if (!judge) return;
    // With the view off an empty address is passed, whatever url() would give, so no link is shown
    // that nobody serves.
    const QString link = judge_link(view_.is_on() ? view_.url() : QString(), judge->token);
    // This and the placeholder come before the early return: a new row without a link already has
    // empty text and no code, so it leaves there and would otherwise keep an enabled button and no
    // hint.
    panel.copy->setEnabled(!link.isEmpty());
    panel.link->setPlaceholderText(QStringLiteral("появится, когда включён просмотр в сети"));
    // The code is drawn again only for a link of its own.
    if (panel.link->text() == link && link.isEmpty() == panel.code->pixmap().isNull()) return;
    panel.link->setText(link);
    // setText leaves the cursor at the end, which would scroll a long link and hide its beginning.
    panel.link->setCursorPosition(0);
    if (link.isEmpty()) {
        panel.code->clear();
    } else {
        panel.code->setPixmap(code_of(link, code_side_px));
    }
}

void JudgesWindow::show_state(int32_t number) {
    const auto it = panels_.find(number);
    // A missing row is normal here: revoke emits connection_changed after setup_changed, by which
    // time sync has dropped the judge's panel.
    if (it == panels_.end()) return;
    it->second.state->setText(connection_text(judges_.connection(number)));
}

void JudgesWindow::show_server() {
    server_hint->setVisible(!view_.is_on());
    local_note->setVisible(view_.local_only());
    // The address may have changed along with the switch, so each link is worked out anew;
    // show_link leaves early where it is the same, and the code is not redrawn.
    for (auto& [number, panel] : panels_) show_link(panel, number);
}

}  // namespace board
