/*
 * Sets up a complete board with its two dialogs for each test, plays the user on it and reads the
 * outcome back. Messages and questions go to a responder that records them and gives prepared
 * answers, and protocols go to a temporary folder. Tests reach a situation by clicking the real
 * buttons through drive_to, then compare labels, race data and model. Waiting is done by running
 * the Qt event loop, since timers and events are handled only while it runs. The main function
 * prepares the environment before it creates the application.
 */
#include "tests/board/scoreboard_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "board/fonts.h"
#include "protocol/protocol_file.h"

namespace scoreboard_test {

// The condition is tested before the time, so one that already holds returns true without handling
// an event, and one met in the last round still counts. The limit is checked only between rounds,
// so a slow event handler can overrun it.
bool pump_until(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limit_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for the whole time with no early end, for checks that something does not
// happen.
void pump_for(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QRect ink_rect(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    // DrawChildren without DrawWindowBackground keeps the default window background off the black
    // image, so what differs from black comes from the drawing itself.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, which is set in every RGB32 pixel. Uniting with a
            // null rectangle gives the other one, so the first lit pixel starts the area, and an
            // image without ink returns a null rectangle.
            if ((image.pixel(x, y) & 0xffffffu) != 0) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

const char* situation_name(Situation situation) {
    switch (situation) {
        case Situation::idle:
            return "idle";
        case Situation::armed:
            return "armed";
        case Situation::running:
            return "running";
        case Situation::stopped:
            return "stopped";
        case Situation::finished:
            return "finished";
        case Situation::confirmed:
            return "confirmed";
        case Situation::cancelled:
            return "cancelled";
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler warn about an enumerator that has no name here.
    return "?";
}

namespace {

// Answers the parameters dialog once it is open; a timer that fires before
// the dialog's own loop runs tries again.
void answer_dialog_when_open(TForm6* dialog, std::function<void(TForm6&)> answer) {
    // The dialog is the timer's context, so the call is dropped if the dialog is destroyed first.
    // The answer is captured by value because it runs after this function has returned.
    QTimer::singleShot(0, dialog, [dialog, answer] {
        if (QApplication::activeModalWidget() != dialog) {
            answer_dialog_when_open(dialog, answer);
            return;
        }
        answer(*dialog);
    });
}

}  // namespace

void ScoreboardTest::SetUp() {
    ASSERT_TRUE(folder.isValid());
    responder.on_message = [this](const QString& text) { messages.push_back(text); };
    // Every question is recorded; its opening words choose between the answer for a failed write
    // and the one used for all other questions.
    responder.on_question = [this](const QString& text) {
        questions.push_back(text);
        if (text.startsWith(QString::fromUtf8("Протокол не записан"))) return retry_answer;
        return overwrite_answer;
    };
    // Responder and folder are in place before the forms are created, so whatever the forms ask or
    // write from then on reaches the test's own.
    platform::set_message_responder(&responder);
    protocol::set_protocol_folder_for_tests(folder.path());

    form = std::make_unique<TForm1>();
    form->set_results_writer(&results_writer);
    form6 = std::make_unique<TForm6>();
    form5 = std::make_unique<TForm5>();
    form->set_dialogs(form6.get(), form5.get());
    form->show();
}

// The workers are stopped while the form and both dialogs still exist. Responder and folder are
// reset last, so they still serve anything the destructors do.
void ScoreboardTest::TearDown() {
    form->shutdown_workers();
    form5.reset();
    form6.reset();
    form.reset();
    platform::set_message_responder(nullptr);
    protocol::set_protocol_folder_for_tests(QString());
}

// A wrong name is recorded as a failure and null is returned. ASSERT_NE cannot be used here,
// because it returns from the function without a value.
QLabel* ScoreboardTest::label(const char* name) const {
    auto* found = form->findChild<QLabel*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QPushButton* ScoreboardTest::button(const char* name) const {
    auto* found = form->findChild<QPushButton*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString ScoreboardTest::text(const char* name) const {
    if (auto* found = form->findChild<QLabel*>(QString::fromUtf8(name))) return found->text();
    if (auto* found = form->findChild<QPushButton*>(QString::fromUtf8(name))) return found->text();
    ADD_FAILURE() << "no control " << name;
    return {};
}

BoardSnapshot ScoreboardTest::snapshot() const {
    BoardSnapshot shot;
    for (QLabel* l : form->findChildren<QLabel*>()) {
        shot.texts[l->objectName()] = l->text();
        // isHidden tells whether the label itself was hidden, whereas isVisible would also be
        // false for each label of a window that is not shown.
        shot.visible[l->objectName()] = !l->isHidden();
    }
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
        shot.texts[b->objectName()] = b->text();
        shot.enabled[b->objectName()] = b->isEnabled();
    }
    shot.state = form->race.race_state.load();
    shot.button2_action = form->race.button2_action.load();
    shot.button3_action = form->race.button3_action.load();
    // The lock covers the racers only; the state and the button actions were loaded before it. The
    // vectors start at 0 and the racers at 1, so laps[0] belongs to racer 1.
    std::lock_guard lock(form->race.racers_lock);
    for (int k = 1; k <= engine::racer_slots; ++k) {
        shot.laps.push_back(form->race.racers[k].laps);
        shot.closed.push_back(form->race.racers[k].closed);
    }
    return shot;
}

// Returns a copy made under the lock, so the caller can read it without holding the lock.
engine::TRacer ScoreboardTest::racer(int k) {
    std::lock_guard lock(form->race.racers_lock);
    return form->race.racers[k];
}

::testing::AssertionResult ScoreboardTest::model_shows_labels() {
    const board::BoardModel& model = form->model();
    // Builds the failure text for a field; fields that belong to no panel pass 0 as the number.
    const auto differs = [](const char* what, int k, const std::string& in_model,
                            const QString& shown) {
        return ::testing::AssertionFailure() << what << " of panel " << k << ": model " << in_model
                                             << ", label " << shown.toStdString();
    };
    for (int k = 1; k <= engine::racer_slots; ++k) {
        const board::PanelModel& p = model.panels[k];
        const TForm1::RacerPanel& labels = form->panels[k];
        if (QString::fromStdString(p.laps_text) != labels.lap_counter->text())
            return differs("laps", k, p.laps_text, labels.lap_counter->text());
        if (QString::fromStdString(p.best_lap) != labels.upper_time->text())
            return differs("best lap", k, p.best_lap, labels.upper_time->text());
        if (QString::fromStdString(p.last_lap) != labels.lower_time->text())
            return differs("last lap", k, p.last_lap, labels.lower_time->text());
        if (QString::fromStdString(p.place_text) != labels.place->text())
            return differs("place", k, p.place_text, labels.place->text());
        // toInt gives 0 for a text that is not a number, so an empty label requires a 0 in the
        // model.
        if (p.laps != labels.lap_counter->text().toInt() || p.place != labels.place->text().toInt())
            return ::testing::AssertionFailure() << "numbers of panel " << k;
        const engine::TRacer r = racer(k);
        // The closed flags are compared only when the racer is not pending.
        if (!r.pending && p.closed != r.closed)
            return ::testing::AssertionFailure() << "closed of panel " << k << ": " << p.closed;
    }
    if (QString::fromStdString(model.fastest_text) != form->LCDLabel2->text() ||
        model.fastest != form->LCDLabel2->text().toInt())
        return differs("fastest", 0, model.fastest_text, form->LCDLabel2->text());
    const QString clock = form->LCDLabel31->text() + QLatin1Char(':') + form->LCDLabel32->text();
    if (QString::fromStdString(model.clock_text()) != clock)
        return differs("clock", 0, model.clock_text(), clock);
    // The model says shown and the label says hidden, so equal values mean that the two disagree.
    if (model.finish == form->Label3->isHidden())
        return ::testing::AssertionFailure() << "finish: model " << model.finish;
    if (model.state != form->race.race_state.load())
        return ::testing::AssertionFailure()
               << "state: model " << static_cast<int>(model.state) << ", race "
               << static_cast<int>(form->race.race_state.load());
    if (model.racer_count != form->race.racer_count.load())
        return ::testing::AssertionFailure() << "racer count: model " << model.racer_count;
    return ::testing::AssertionSuccess();
}

// The answer is queued before the click, because the click opens the dialog, whose own loop then
// has to deliver it. The parameters are copied into the callback.
void ScoreboardTest::arm(const Parameters& parameters) {
    answer_dialog_when_open(form6.get(), [parameters](TForm6& dialog) {
        dialog.ComboBox1->setCurrentIndex(parameters.group_index);
        dialog.ComboBox2->setCurrentIndex(parameters.class_index);
        dialog.ComboBox3->setCurrentIndex(parameters.count_index);
        dialog.ComboBox4->setCurrentIndex(parameters.heat_index);
        dialog.Edit1->setText(parameters.min_lap_text);
        dialog.Button1->click();
    });
    form->Button2->click();
}

// A choice is changed before the dialog is cancelled, so there is something for the cancel to
// discard.
void ScoreboardTest::arm_and_cancel_dialog() {
    answer_dialog_when_open(form6.get(), [](TForm6& dialog) {
        dialog.ComboBox3->setCurrentIndex(11);
        dialog.Button2->click();
    });
    form->Button2->click();
}

// Moves the test clock to race_ms after the start instead of waiting, then runs the loop until the
// race has noticed. On a timeout the assert leaves this function only, and the caller goes on.
void ScoreboardTest::time_up(int32_t race_ms) {
    clock.set(form->race.race_start_ms.load() + race_ms);
    ASSERT_TRUE(pump_until([this] {
        return form->race.race_state.load() == engine::RaceState::race_finished;
    })) << "the race did not finish by time";
}

// Each situation is reached through the earlier ones: arm, start with Button8, then either run out
// of time or stop. Button2 arms, stops or confirms depending on the state, so the order of clicks
// matters.
void ScoreboardTest::drive_to(Situation situation, const Parameters& parameters) {
    if (situation == Situation::idle) return;
    arm(parameters);
    if (situation == Situation::armed) return;
    form->Button8->click();
    if (situation == Situation::running) return;
    if (situation == Situation::finished || situation == Situation::confirmed) {
        time_up();
        if (situation == Situation::confirmed) form->Button2->click();
        return;
    }
    form->Button2->click();  // stop
    if (situation == Situation::cancelled) form->Button3->click();
}

// F1 belongs to k = 1, and Qt numbers the function keys in sequence. The key goes to the native
// window, as a real one would, so the widget must have been shown; without a window given it goes
// to the board.
void ScoreboardTest::press_f_key(int k, QWidget* window) {
    if (window == nullptr) window = form.get();
    QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(Qt::Key_F1 + k - 1));
}

// Expects exactly one protocol in the folder and fails the test otherwise. The text is decoded
// from windows-1251 and split at CR LF, so a file that ends with a line break yields an empty last
// element.
std::vector<QString> ScoreboardTest::protocol_lines() {
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.txt")}, QDir::Files);
    if (files.size() != 1) {
        ADD_FAILURE() << "expected one protocol file, found " << files.size();
        return {};
    }
    QFile file(QDir(folder.path()).filePath(files.first()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringDecoder decode("windows-1251");
    const QString content = decode(file.readAll());
    QStringList lines = content.split(QStringLiteral("\r\n"));
    return {lines.begin(), lines.end()};
}

}  // namespace scoreboard_test

int main(int argc, char** argv) {
    // Qt reads the platform when QApplication is constructed, so this must be set before it. The
    // macro is a string literal joined to the option at compile time.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" OFFSCREEN_SCREEN);
    // What the program keeps in the user's settings goes into a folder of the tests' own.
    const QTemporaryDir config;
    // The folder object is declared before the application, so it is destroyed after it and the
    // folder lasts for the whole run.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    install_font_substitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
