/*
 * Builds the race scoreboard window and keeps its labels and buttons in step with the race. Three
 * workers hand lap, clock and standings texts through the dispatcher to the Show methods, which
 * write them into the model `shown`, put the labels up from it and then tell race_events. A click
 * on a command button looks up its command in the action stored with the race. The transitions
 * change the race data, then the buttons, then the model's race state, and tell their event last.
 * The widgets must exist before the workers start, and the workers must be stopped before the
 * form's members are destroyed.
 */
#include "board/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QScreen>
#include <QSessionManager>

#include "additions/closed_marks/closed_marks.h"
#include "board/Unit5.h"
#include "board/Unit6.h"
#include "board/board_label.h"
#include "board/board_menu.h"
#include "board/click_guard.h"
#include "board/protocol_menu.h"
#include "board/race_files.h"
#include "board/racer_menu.h"
#include "board/scoreboard_layout.h"
#include "board/station_desk.h"
#include "engine/crossing_input.h"
#include "engine/race_control.h"
#include "engine/race_params.h"
#include "platform/qt/shell.h"
#include "protocol/protocol_file.h"

namespace {

// Labels size themselves to their text and keep their top-left corner. An
// unchanged text changes nothing: most of the sixteen places stay as they
// were after a lap, and sizing a label costs more than comparing its text.
// What a board label's size is made of besides its text.
struct LabelLook {
    QFont font;
    int alignment = 0;
    QMargins margins;
    bool operator==(const LabelLook&) const = default;
};

// Covers the same fields as operator==, so equal looks hash alike. A field added to LabelLook that
// affects the size must enter the comparison, or labels of different looks would share a size.
size_t qHash(const LabelLook& look, size_t seed = 0) {
    return qHashMulti(seed, look.font, look.alignment, look.margins.left(), look.margins.top(),
                      look.margins.right(), look.margins.bottom());
}

// A label's size for its text as adjustSize makes it, kept by look and text: a lap count or a
// place comes back on the other panels and in the next race, and laying a text out is most of
// what a display change costs the UI thread.
void put_text(QLabel* label, const QString& text) {
    if (label->text() == text) return;
    label->setText(text);
    // One cache for all labels, without a lock: put_text may run on the UI thread only, as may the
    // label calls in it.
    static QHash<LabelLook, QHash<QString, QSize>> sizes;
    QHash<QString, QSize>& of_look =
        sizes[LabelLook{label->font(), int(label->alignment()), label->contentsMargins()}];
    if (const auto known = of_look.constFind(text); known != of_look.constEnd()) {
        label->resize(*known);
        return;
    }
    // The first time this look shows this text, Qt lays it out, and the size it arrives at is what
    // gets stored below.
    label->adjustSize();
    // Bounded: the times seldom repeat.
    if (of_look.size() >= 4096) of_look.clear();
    // The limit is per look, not for the whole cache: at 4096 texts one look's entries are dropped
    // together and fill up again, while the other looks keep theirs.
    of_look.insert(text, label->size());
}

// The model keeps its texts as std::string; they are read as UTF-8 here.
void put_text(QLabel* label, const std::string& text) {
    put_text(label, QString::fromStdString(text));
}

QFont board_font(const char* family, int pixel_size, bool bold, bool italic) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Makes a label as a child of `parent`, which deletes it. The font and the alignment are set
// before put_text, because both are part of the look under which the size is looked up and stored.
QLabel* make_label(QWidget* parent, const board::LabelPlace& at, const board::LabelStyle& style,
                   const QString& text) {
    auto* label = new BoardLabel(parent);
    label->setObjectName(QString::fromUtf8(at.name));
    label->setFont(board_font(style.family, style.pixel_size, style.bold, style.italic));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(style.colour));
    palette.setColor(QPalette::Window, QColor(board::black));
    label->setPalette(palette);
    label->setAutoFillBackground(style.opaque);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->move(at.left, at.top);
    put_text(label, text);
    return label;
}

}  // namespace

// The window hints leave a title bar without the usual close, minimise and maximise buttons.
// build_controls comes before FormCreate because the workers started there write to the labels
// made here.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    build_controls();
    FormCreate();
    racer_menu = new RacerMenu(this);
    board_menu = new board::BoardMenu(this);
    // Every board carries them, a read-only copy's too.
    board::install_closed_marks(*this);
}

// The workers hold references to the race, the dispatcher and the form, so they must have ended
// before any member goes. If shutdown_workers was already called, the call here returns at once.
TForm1::~TForm1() {
    shutdown_workers();
    FormDestroy();
}

// Stores the pointers without taking ownership. Until this call both are null, and start_event and
// Button7Click then do nothing.
void TForm1::set_dialogs(TForm6* form6, TForm5* form5) {
    Form6 = form6;
    Form5 = form5;
}

void TForm1::build_controls() {
    resize(board::client_width, board::client_height);
    setMinimumSize(board::min_client_width, board::min_client_height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = screen->availableGeometry().center();
        move(centre.x() - (board::client_width + 8) / 2,
             centre.y() - (board::client_height + 34) / 2);
    }
    setFont(board_font("MS Sans Serif", 9, false, false));
    // The local variable hides the method of the same name, hence the explicit this->.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(board::black));
    palette.setColor(QPalette::WindowText, QColor(board::red));
    // Red for the buttons that can be pressed only: a disabled button keeps
    // the platform's greyed text, so it does not look clickable.
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(board::red));
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(board::red));
    setPalette(palette);
    setAutoFillBackground(true);
    // A click on the board itself takes the focus from the buttons, so a typed "1" can count.
    setFocusPolicy(Qt::ClickFocus);

    // Racers count from 1, so panels[0] keeps its null labels and must not be used.
    for (int k = 1; k <= engine::racer_slots; ++k) {
        const board::RacerPanelLayout& layout = board::racer_panels[k];
        RacerPanel& panel = panels[k];
        panel.number = make_label(this, layout.number, board::number_style, QString::number(k));
        panel.lap_counter =
            make_label(this, layout.lap_counter, board::lap_counter_style, QStringLiteral("000"));
        panel.upper_time =
            make_label(this, layout.upper_time, board::upper_time_style, QStringLiteral("00,00"));
        panel.lower_time =
            make_label(this, layout.lower_time, board::lower_time_style, QStringLiteral("00,00"));
        panel.place = make_label(this, layout.place, board::place_style, QStringLiteral("00"));
        // Hidden panels still get all five labels, so the loops over every slot need no null
        // check.
        if (k >= board::first_hidden_panel) {
            for (QLabel* label : {panel.number, panel.lap_counter, panel.upper_time,
                                  panel.lower_time, panel.place}) {
                label->hide();
            }
            // Replaces only the width that put_text gave the label and keeps its height. It holds
            // until put_text next changes this label's text.
            panel.lap_counter->resize(board::hidden_lap_counter_width, panel.lap_counter->height());
        }
    }

    std::array<QLabel*, board::common_labels.size()> common{};
    for (std::size_t i = 0; i < board::common_labels.size(); ++i) {
        const board::CommonLabelLayout& layout = board::common_labels[i];
        common[i] = make_label(this, layout.at, layout.style, QString::fromUtf8(layout.text));
        common[i]->setVisible(layout.visible);
    }
    // The labels are assigned by position, so the order of board::common_labels must match these
    // lines; a row moved in the table would put, say, the seconds into the minutes label.
    Label65 = common[0];
    LCDLabel2 = common[1];
    Label32 = common[2];
    LCDLabel31 = common[3];
    Label1 = common[4];
    LCDLabel32 = common[5];
    Label3 = common[6];

    for (std::size_t i = 0; i < board::buttons.size(); ++i) {
        const board::ButtonLayout& layout = board::buttons[i];
        auto* button = new QPushButton(QString::fromUtf8(layout.text), this);
        button->setObjectName(QString::fromUtf8(layout.name));
        button->setGeometry(layout.left, layout.top, layout.width, layout.height);
        // A button whose row asks for 9 pixels and no bold keeps the font it inherits from the
        // window, set above to the same size.
        if (layout.pixel_size != 9 || layout.bold) {
            button->setFont(board_font("MS Sans Serif", layout.pixel_size, layout.bold, false));
        }
        anchored_buttons[i] = button;
    }
    // By position again: the rows of board::buttons must keep this order, on which anchor_buttons
    // and the tab order below rely too.
    Button2 = anchored_buttons[0];
    Button3 = anchored_buttons[1];
    Button4 = anchored_buttons[2];
    Button6 = anchored_buttons[3];
    Button7 = anchored_buttons[4];
    Button8 = anchored_buttons[5];
    for (std::size_t i = 1; i < anchored_buttons.size(); ++i) {
        setTabOrder(anchored_buttons[i - 1], anchored_buttons[i]);
    }

    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    // The path is read each time the menu asks, not copied now, since every confirmed race
    // replaces protocol_outcome.
    protocol_menu = new board::ProtocolMenu(Button6, [this] { return protocol_outcome.path; });

    // The desktop's log-off or shut-down query is refused like every other close.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [](QSessionManager& manager) {
        manager.allowsInteraction();
        manager.cancel();
    });
}

void TForm1::FormCreate() {
    put_text(Label65, QStringLiteral("Быстрейший "));
    put_text(Label32, QStringLiteral("Время "));
    Button6->setText(QStringLiteral("Протокол"));
    Button4->setText(QStringLiteral("Выход"));
    setWindowTitle(QStringLiteral("Табло - Zelvar-Eco v0-2"));
    put_text(Label3, QStringLiteral("ФИНИШ"));

    // The race is bound before the hook is installed, so the first key the hook sees already has a
    // race to go to.
    engine::bind_keyboard_race(&race);
    keyboard_hook_handle = platform::install_keyboard_hook(engine::keyboard_hook);
    race.race_state.store(engine::RaceState::race_aborted);
    Label3->hide();
    shown.finish = false;

    race_journal = std::make_unique<BoardJournal>(race);
    // The journal is fetched through a function at each use, so the desk keeps no pointer of its
    // own to it.
    station_desk = std::make_unique<board::StationDesk>(race, race_events,
                                                        [this] { return race_journal.get(); });
    // The workers read race_state and wait on their signals from their first
    // instant, so both exist before this point.
    lap_worker = platform::create_running<engine::TUpdate_Thread>(
        race, dispatcher,
        [this](int32_t racer_no, const std::string& laps_text, const std::string& best_text,
               const std::string& last_text) {
            // The probe runs after the labels and the listeners are done, so a time taken in it
            // includes the whole display of the lap.
            ShowRacer(racer_no, laps_text, best_text, last_text);
            if (racer_shown_probe) racer_shown_probe(racer_no);
        });
    clock_worker = platform::create_running<engine::TClock_Thread>(
        race, dispatcher,
        [this](const std::string& minutes_text, const std::string& seconds_text) {
            ShowClock(minutes_text, seconds_text);
        },
        [this] { finish_race(); });
    standings_worker = platform::create_running<engine::TPlaces_Thread>(
        race, dispatcher,
        [this](const engine::PlaceTexts& place_texts) { ShowPlaces(place_texts); });

    ResetForm();
    show_race_state(false);

    // The action is stored first and the caption derived from it, so what the button says and what
    // a click does start out in agreement.
    race.button2_action.store(engine::Button2Action::start_new_race);
    Button2->setText(QString::fromUtf8(board::button2_caption(race.button2_action.load())));
    race.button3_action.store(engine::Button3Action::do_nothing);
    Button3->setText(QString::fromUtf8(board::button3_caption(race.button3_action.load())));
    Button6->setEnabled(false);
    Button8->setText(QString());
    Button8->setEnabled(false);

    // Last: the reference geometry is that of the texts shown at creation.
    scaling.capture(this);
}

// Undoes FormCreate in reverse: the hook goes first, then the race it feeds is unbound. Clearing
// the handle keeps a second call from removing the hook twice.
void TForm1::FormDestroy() {
    if (keyboard_hook_handle != nullptr) {
        platform::remove_keyboard_hook(keyboard_hook_handle);
        keyboard_hook_handle = nullptr;
    }
    engine::bind_keyboard_race(nullptr);
}

// Runs once; later calls return on workers_stopped. The flag is a plain bool, so all calls must
// come from the same thread.
void TForm1::shutdown_workers() {
    if (workers_stopped) return;
    workers_stopped = true;
    // A worker waiting in a hand-off returns without running it, so none can
    // be left waiting for a UI thread that no longer serves it.
    dispatcher.close();
    for (platform::TThread* worker : std::array<platform::TThread*, 3>{
             lap_worker.get(), clock_worker.get(), standings_worker.get()}) {
        worker->Terminate();
    }
    // A worker may be asleep on its signal and would not notice the request to end. All three are
    // told to terminate before any signal is set, so a woken worker finds the request already
    // there.
    race.lap_event.set();
    race.clock_event.set();
    race.places_event.set();
    lap_worker->WaitFor();
    clock_worker->WaitFor();
    standings_worker->WaitFor();
}

// Shows one racer's lap count, best and last time; the place is left to ShowPlaces. Numbers
// outside the slots are dropped: with 15 slots, 0 and 16 change nothing, and no index leaves the
// arrays.
void TForm1::ShowRacer(int32_t racer_no, const std::string& laps_text, const std::string& best_text,
                       const std::string& last_text) {
    if (racer_no < 1 || racer_no > engine::racer_slots) return;
    board::show_racer(shown, racer_no, laps_text, best_text, last_text);
    board::take_closed(shown, race, racer_no);
    const board::PanelModel& model = shown.panels[racer_no];
    const RacerPanel& panel = panels[racer_no];
    put_text(panel.lap_counter, model.laps_text);
    put_text(panel.upper_time, model.best_lap);
    put_text(panel.lower_time, model.last_lap);
    // Told last, so a listener that reads the model or the labels finds this lap already there.
    race_events.tell({board::RaceEventKind::racer_shown, racer_no});
}

void TForm1::ShowPlaces(const engine::PlaceTexts& place_texts) {
    board::show_places(shown, place_texts);
    put_text(LCDLabel2, shown.fastest_text);
    // One lap can move several racers, so every place is gone through; put_text returns early for
    // those that did not change.
    for (int k = 1; k <= engine::racer_slots; ++k) {
        put_text(panels[k].place, shown.panels[k].place_text);
    }
    race_events.tell({board::RaceEventKind::places_shown});
}

// Any clock display takes the finish label down. show_finish must therefore come after the last
// clock text of a race, or the label would vanish again.
void TForm1::ShowClock(const std::string& minutes_text, const std::string& seconds_text) {
    Label3->hide();
    shown.finish = false;
    board::show_clock(shown, minutes_text, seconds_text);
    put_text(LCDLabel31, shown.minutes);
    put_text(LCDLabel32, shown.seconds);
    race_events.tell({board::RaceEventKind::clock_shown});
}

// Answered from the model, not from the label, whose isVisible() is also false while the window
// itself is hidden.
bool TForm1::finish_shown() const {
    return shown.finish;
}

QString TForm1::clock_text() const {
    return QString::fromStdString(shown.clock_text());
}

int32_t TForm1::fastest_shown() const {
    return shown.fastest;
}

// Returns a copy of the panel's model with its texts converted. A number outside 1 to keyed_racers
// gives a default view, so callers need no check of their own.
board::PanelView TForm1::panel(int32_t k) {
    board::PanelView view;
    if (k < 1 || k > engine::keyed_racers) return view;
    const board::PanelModel& model = shown.panels[k];
    view.laps = model.laps;
    view.best_lap = QString::fromStdString(model.best_lap);
    view.last_lap = QString::fromStdString(model.last_lap);
    view.place = model.place;
    view.closed = model.closed;
    return view;
}

// Valid only once FormCreate has made the desk, since the pointer is dereferenced unchecked.
board::Stations& TForm1::stations() {
    return *station_desk;
}

// The labels stay the board's own; an out-of-range number gives an empty result.
board::PanelLabels TForm1::panel_labels(int32_t k) {
    if (k < 1 || k > engine::racer_slots) return {};
    return {panels[k].number, panels[k].lap_counter};
}

// Clears the race's records before the model and then puts every label up from the model, so the
// three agree afterwards. It tells no event: the transitions that call it tell theirs when they
// are done.
void TForm1::ResetForm() {
    engine::reset_records(race);
    board::reset_shown(shown);
    // shown.armed is read after reset_shown, so the model keeps whatever that call left in it.
    // start_event sets it to true afterwards.
    board::take_race_state(shown, race, shown.armed);
    for (int k = 1; k <= engine::racer_slots; ++k) {
        const board::PanelModel& model = shown.panels[k];
        put_text(panels[k].lap_counter, model.laps_text);
        put_text(panels[k].upper_time, model.best_lap);
        put_text(panels[k].lower_time, model.last_lap);
    }
    put_text(LCDLabel2, shown.fastest_text);
    for (int k = 1; k <= engine::racer_slots; ++k) {
        put_text(panels[k].place, shown.panels[k].place_text);
    }
    put_text(LCDLabel31, shown.minutes);
    put_text(LCDLabel32, shown.seconds);
}

void TForm1::show_finish() {
    Label3->show();
    shown.finish = true;
}

void TForm1::show_race_state(bool armed) {
    board::take_race_state(shown, race, armed);
}

// Puts one row of button states into effect. The stored actions are what the click handlers act
// on, so they must change together with the captions. Button7 is not part of a situation and stays
// as it is.
void TForm1::apply_situation(const board::ButtonSituation& situation) {
    race.button2_action.store(situation.button2_action);
    board::set_command_caption(Button2,
                               QString::fromUtf8(board::button2_caption(situation.button2_action)));
    race.button3_action.store(situation.button3_action);
    board::set_command_caption(Button3,
                               QString::fromUtf8(board::button3_caption(situation.button3_action)));
    Button8->setText(QString::fromUtf8(situation.button8_caption));
    Button2->setEnabled(situation.button2_on);
    Button3->setEnabled(situation.button3_on);
    Button4->setEnabled(situation.button4_on);
    Button6->setEnabled(situation.button6_on);
    Button8->setEnabled(situation.button8_on);
}

// Every return before arm_race leaves the race and the board untouched: no dialog yet, a refusal
// by the journal, a cancelled dialog, or an unusable selection.
void TForm1::start_event() {
    if (Form6 == nullptr || !race_journal->may_start_race()) return;
    // exec() blocks here but runs its own event loop, so the board goes on handling events while
    // the dialog is open.
    Form6->exec();
    if (!Form6->params_accepted) return;
    const engine::SettingsFromSelection chosen =
        engine::settings_from_selection(Form6->selection(), platform::local_datetime());
    // A list without a selection cannot be accepted; should one slip through,
    // it counts as a cancel.
    if (!chosen.ok()) return;
    // The settings go in before ResetForm, which takes the race's state into the model and so sees
    // the armed race.
    engine::arm_race(race, chosen.settings);
    ResetForm();
    apply_situation(board::armed_situation);
    // Comes after ResetForm, which takes the race state with its own idea of `armed`.
    show_race_state(true);
    race_events.tell({board::RaceEventKind::armed});
}

void TForm1::start_race() {
    engine::start_race_data(race);
    apply_situation(board::running_situation);
    show_race_state(false);
    race_events.tell({board::RaceEventKind::started});
}

// Does not call ResetForm, so the laps and times stay on the board until a restart, a cancel or a
// new event resets them.
void TForm1::stop_race() {
    engine::stop_race_data(race);
    apply_situation(board::stopped_situation);
    show_race_state(false);
    race_events.tell({board::RaceEventKind::stopped});
}

// Runs again without the dialog or arm_race, on the settings already accepted. The reset must
// precede the start: the other way round it would wipe a crossing counted just after the start.
void TForm1::restart_race() {
    ResetForm();
    engine::start_race_data(race);
    apply_situation(board::running_situation);
    show_race_state(false);
    race_events.tell({board::RaceEventKind::restarted});
}

// Here the race is ended before the reset, the opposite of restart_race: a crossing arriving
// between a reset and the cancel could otherwise leave a lap on the cleared board.
void TForm1::cancel_all() {
    engine::cancel_race_data(race);
    apply_situation(board::cancelled_situation);
    ResetForm();
    show_race_state(false);
    race_events.tell({board::RaceEventKind::cancelled});
}

// Reached from the clock worker's callback. When finish_race_data returns false, the label, the
// buttons and the model stay as they are and no event is told.
void TForm1::finish_race() {
    if (!engine::finish_race_data(race)) return;
    show_finish();
    apply_situation(board::finished_situation);
    show_race_state(false);
    race_events.tell({board::RaceEventKind::finished});
}

void TForm1::confirm_finish() {
    engine::confirm_race_data(race);
    // The protocol button waits until the protocol has been written.
    board::ButtonSituation confirmed = board::confirmed_situation;
    // Changed in a local copy, as the shared situation has the button on.
    // write_confirmed_race_files switches it on, and the event follows after that, so listeners
    // find protocol_outcome filled in.
    confirmed.button6_on = false;
    apply_situation(confirmed);
    show_race_state(false);
    write_confirmed_race_files();
    race_events.tell({board::RaceEventKind::confirmed});
}

void TForm1::write_confirmed_race_files() {
    protocol_outcome = board::write_race_files(race, results_writer);
    race_journal->protocol_written(protocol_outcome.path, protocol_outcome.result);
    // Only ever switches the button on. After close_failed it stays as it was, which is off when
    // the call came from confirm_finish.
    if (protocol_outcome.result != protocol::WriteResult::close_failed) Button6->setEnabled(true);
}

void TForm1::Button2Click() {
    // Must be a named object: it then lives until the handler returns and spans the whole command,
    // the parameters dialog included. An unnamed temporary would be gone at the end of this line.
    const board::CommandHandling handling{Button2, Button3};
    // The action is read once. The transition called below stores the next action, which takes
    // effect only with the next click.
    switch (race.button2_action.load()) {
        case engine::Button2Action::start_new_race:
            start_event();
            break;
        case engine::Button2Action::stop_race:
            stop_race();
            break;
        case engine::Button2Action::restart_race:
            restart_race();
            break;
        case engine::Button2Action::confirm_race_finish:
            confirm_finish();
            break;
    }
}

void TForm1::Button3Click() {
    const board::CommandHandling handling{Button2, Button3};
    // Any other action, such as do_nothing, makes the click pass without effect.
    if (race.button3_action.load() == engine::Button3Action::cancel_race) cancel_all();
}

void TForm1::Button4Click() {
    // Not quit(): that first asks every window to close, and this one refuses.
    QCoreApplication::exit(0);
}

void TForm1::Button6Click() {
    protocol::Button6Click(protocol_outcome.path);
}

void TForm1::Button7Click() {
    if (Form5 != nullptr) Form5->show_or_raise();
}

void TForm1::Button8Click() {
    start_race();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Only Exit ends the program; every other close is refused, in every state.
    event->ignore();
}

// Passes on the typed text, not the key code, so a "1" from the number pad counts like one from
// the main row.
void TForm1::keyPressEvent(QKeyEvent* event) {
    FormKeyPress(event->text(), event->isAutoRepeat());
    QWidget::keyPressEvent(event);
}

void TForm1::FormKeyPress(const QString& key, bool repeated) {
    if (key != QStringLiteral("1")) return;
    // A button ignores "1" and passes it up here; it counts only when the
    // board itself holds the focus.
    const QWidget* focus = QApplication::focusWidget();
    // No focus widget at all also counts. With the focus on Button3, for example, the key is
    // dropped here.
    if (focus != nullptr && focus != this) return;
    // Auto-repeats of a held key go straight to register_pass, while a fresh press goes through
    // press_pass; both are for racer 1.
    if (repeated) {
        engine::register_pass(race, 1);
    } else {
        engine::press_pass(race, 1);
    }
}

// anchor_buttons uses every entry of anchored_buttons, so it may run only after build_controls has
// filled them. Qt holds back the resize event of a window not yet shown, so the resize() at the
// top of build_controls does not reach here too early.
void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    anchor_buttons();
}

// Keeps each button at its designed distance from the right and bottom edges. The sums reduce to
// left + (width() - client_width), and likewise for the height: a window 100 pixels wider than
// designed has its buttons 100 pixels further right. Positions come from the table, not from where
// a button now stands, so repeated resizing adds up no error.
void TForm1::anchor_buttons() {
    for (std::size_t i = 0; i < board::buttons.size(); ++i) {
        const board::ButtonLayout& layout = board::buttons[i];
        const int right = board::client_width - (layout.left + layout.width);
        const int bottom = board::client_height - (layout.top + layout.height);
        anchored_buttons[i]->move(width() - right - layout.width,
                                  height() - bottom - layout.height);
    }
}
