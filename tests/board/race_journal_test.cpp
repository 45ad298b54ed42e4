#include "board/race_journal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <functional>

#include "../support/small_disk.h"
#include "board/racer_menu.h"
#include "engine/standings.h"
#include "journal/journal_reader.h"
#include "journal/journal_replay.h"
#include "protocol/protocol_file.h"
#include "tests/board/scoreboard_fixture.h"

namespace scoreboard_test {
namespace {

using engine::RaceState;
constexpr int32_t s = 1'000;

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

journal::JournalRead read_file(const QString& path) {
    const QByteArray bytes = file_bytes(path);
    return journal::read_journal(std::string_view(bytes.constData(), bytes.size()));
}

// The scoreboard with its journal: a race, the program ended without warning,
// and the program started again in the same folder.
class JournalledBoard : public ScoreboardTest {
  protected:
    QStringList files(const QString& pattern) const {
        return QDir(folder.path()).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QString in_folder(const QString& name) const { return QDir(folder.path()).filePath(name); }

    void lap_at(int k, int32_t race_ms) {
        clock.set(form->race.race_start_ms.load() + race_ms);
        press_f_key(k);
        ASSERT_TRUE(pump_until([&] { return !racer(k).pending; }));
    }

    // Pumps the event loop meanwhile: a writer that fails waits in a hand-off for its message.
    void journal_written() {
        const uint32_t end = form->race.event_seq.load();
        ASSERT_TRUE(pump_until([&] { return form->race_journal->writer().wait_handled(end, 0); }));
    }

    // The race's journal once the writer has made it; the writer creates it on its own thread.
    QString journal_file() {
        journal_written();
        const QStringList found = files(QStringLiteral("*.journal"));
        EXPECT_EQ(found.size(), 1) << "one journal in the folder";
        return found.value(0);
    }

    // As a crash leaves it: nothing is written at the end, then a new program
    // starts and is asked; `answer` is the operator's.
    void crash_and_start_again(bool answer) {
        crash();
        start_again(answer);
    }
    void crash() {
        journal_written();
        form->shutdown_workers();
        form5.reset();
        form6.reset();
        form.reset();
    }
    void start_again(bool answer) {
        questions.clear();
        messages.clear();
        overwrite_answer = answer;
        form = std::make_unique<TForm1>();
        form->set_results_writer(&results_writer);
        form6 = std::make_unique<TForm6>();
        form5 = std::make_unique<TForm5>();
        form->set_dialogs(form6.get(), form5.get());
        form->show();
        form->race_journal->offer_restore(*form);
        overwrite_answer = true;
        pump_for(100);
    }
    // Rewrites the journal at `path` record by record, numbered again as the writer would.
    void rewrite(const QString& path, const std::function<bool(journal::Record&)>& keep) {
        std::string bytes = journal::header_line();
        journal::Numbering numbering;
        for (journal::Record r : read_file(path).records) {
            if (!keep(r)) continue;
            numbering.stamp(r);
            bytes += journal::record_line(r);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    QString lap_counter(int k) const { return form->panels[k].lap_counter->text(); }
    QString best_lap(int k) const { return form->panels[k].upper_time->text(); }
    QString last_lap(int k) const { return form->panels[k].lower_time->text(); }

    // Racer k's menu opened as a right-click opens it, and one of its items chosen.
    void choose(int k, const std::function<QAction*(RacerMenu&)>& item) {
        RacerMenu& menu = *form->racer_menu;
        ASSERT_TRUE(menu.open_for(k, form->mapToGlobal(QPoint(40, 40))));
        QAction* action = item(menu);
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        menu.menu()->hide();
        ASSERT_TRUE(pump_until([&] { return !racer(k).pending; }));
    }
};

TEST_F(JournalledBoard, AConfirmedRaceLeavesItsJournalBesideTheProtocol) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(2, 12 * s);
    lap_at(1, 21 * s);
    time_up();
    lap_at(1, hydro_race_ms + 4 * s);
    form->Button2->click();  // "Подтвердить"
    journal_written();

    const QStringList protocols = files(QStringLiteral("*.txt"));
    ASSERT_EQ(protocols.size(), 1);
    QString base = protocols.first();
    base.chop(4);
    ASSERT_EQ(files(QStringLiteral("*.journal")), QStringList{base + QStringLiteral(".journal")});
    const journal::JournalRead read = read_file(in_folder(base + QStringLiteral(".journal")));
    EXPECT_EQ(read.status, journal::ReadStatus::whole);
    const journal::Replay replayed = journal::replay(read.records);
    EXPECT_EQ(replayed.fault, journal::ReplayFault::none);
    EXPECT_EQ(replayed.image.phase, journal::Phase::confirmed);
    EXPECT_EQ(replayed.image.protocol_file_name, protocols.first().toStdString());
    EXPECT_EQ(replayed.image.protocol_outcome, "written");
    for (int k = 1; k <= 3; ++k) {
        engine::TRacer own = racer(k);
        own.pending = false;
        EXPECT_EQ(replayed.image.racers[k], own) << "racer " << k;
    }

    crash_and_start_again(true);
    EXPECT_TRUE(questions.empty()) << "a confirmed race is not offered";
}

TEST_F(JournalledBoard, ARunningRaceComesBackRunningWithItsLapsAndGoesOn) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(2, 12 * s);
    lap_at(1, 21 * s);
    const QString path = in_folder(journal_file());
    clock.advance(5 * s);
    crash_and_start_again(true);

    ASSERT_EQ(questions.size(), 1u);
    // The question names the race: class, heat, group and when it was armed.
    const platform::LocalDateTime& armed = form->race.settings.event_datetime;
    const QString when = QStringLiteral("от %1.%2.%3 %4:%5.")
                             .arg(armed.day, 2, 10, QLatin1Char('0'))
                             .arg(armed.month, 2, 10, QLatin1Char('0'))
                             .arg(armed.year)
                             .arg(armed.hour, 2, 10, QLatin1Char('0'))
                             .arg(armed.minute, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(questions[0], QStringLiteral("Найдена незавершённая гонка: Гидро, 5 мин, Заезд 1, "
                                           "Финал, ") +
                                when + QStringLiteral("\nВосстановить её?"));
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_started);
    EXPECT_EQ(form->Button2->text(), QStringLiteral("СТОП"));
    ASSERT_TRUE(pump_until([&] { return lap_counter(1) == QStringLiteral("002"); }));
    EXPECT_EQ(lap_counter(2), QStringLiteral("001"));
    EXPECT_EQ(form->panels[1].upper_time->text(), QStringLiteral("10,00"));
    EXPECT_EQ(form->panels[1].lower_time->text(), QStringLiteral("11,00"));
    ASSERT_TRUE(pump_until([&] { return form->panels[1].place->text() == QStringLiteral("01"); }));
    EXPECT_EQ(form->LCDLabel2->text(), QStringLiteral("01")) << "the fastest racer";
    // The clock runs from the original start. The time down is wall-clock time, of which
    // hardly any passed here: the test clock's 5 s do not count.
    ASSERT_TRUE(pump_until([&] { return form->LCDLabel32->text() == QStringLiteral("21"); }));

    // The race goes on, and so does its journal, in a copy beside the one set aside.
    lap_at(1, 40 * s);
    EXPECT_EQ(racer(1).laps, 3);
    EXPECT_EQ(racer(1).lap_ms[3], 19 * s);
    journal_written();
    EXPECT_EQ(files(QStringLiteral("*.journal.restored")).size(), 1);
    const journal::Replay replayed = journal::replay(read_file(path).records);
    EXPECT_EQ(replayed.fault, journal::ReplayFault::none);
    EXPECT_EQ(replayed.image.phase, journal::Phase::running);
    engine::TRacer own = racer(1);
    own.pending = false;
    EXPECT_EQ(replayed.image.racers[1], own);

    time_up();
    form->Button2->click();
    // The protocol holds the laps from before the crash and after it.
    const std::vector<QString> lines = protocol_lines();
    const auto racer_one =
        std::find(lines.begin(), lines.end(), QStringLiteral("Номер гонщика: 1"));
    ASSERT_NE(racer_one, lines.end());
    EXPECT_NE(std::find(racer_one, lines.end(), QStringLiteral("Количество кругов: 3")),
              lines.end());
}

TEST_F(JournalledBoard, CorrectionsComeBackWithTheRaceAndTheRemovedLapCanBePutBack) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(1, 20 * s);
    lap_at(2, 22 * s);
    lap_at(1, 25 * s);  // a false crossing
    lap_at(2, 30 * s);  // meant for racer 3
    choose(1, [](RacerMenu& m) { return m.remove_action; });
    choose(2, [](RacerMenu& m) { return m.move_actions[3]; });
    ASSERT_EQ(racer(1).laps, 2);
    ASSERT_EQ(racer(3).laps, 1);
    const QString path = in_folder(journal_file());
    crash_and_start_again(true);

    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_started);
    ASSERT_TRUE(pump_until([&] { return lap_counter(3) == QStringLiteral("001"); }));
    EXPECT_EQ(lap_counter(1), QStringLiteral("002"));
    EXPECT_EQ(last_lap(1), QStringLiteral("10,00"));
    EXPECT_EQ(lap_counter(2), QStringLiteral("001"));
    EXPECT_EQ(last_lap(2), QStringLiteral("22,00"));
    EXPECT_EQ(last_lap(3), QStringLiteral("30,00"));
    // Racer 1 leads; of the one-lap racers, racer 2 crossed first.
    ASSERT_TRUE(pump_until([&] { return form->panels[3].place->text() == QStringLiteral("03"); }));
    EXPECT_EQ(form->panels[1].place->text(), QStringLiteral("01"));
    EXPECT_EQ(form->panels[2].place->text(), QStringLiteral("02"));

    // The removed crossing is kept too: its menu puts it back at its own moment.
    choose(1, [](RacerMenu& m) { return m.restore_action; });
    EXPECT_EQ(racer(1).laps, 3);
    EXPECT_TRUE(pump_until([&] { return lap_counter(1) == QStringLiteral("003"); }));
    EXPECT_EQ(last_lap(1), QStringLiteral("05,00"));
    EXPECT_EQ(best_lap(1), QStringLiteral("05,00"));
    // And the journal goes on with it.
    journal_written();
    const journal::Replay replayed = journal::replay(read_file(path).records);
    EXPECT_EQ(replayed.fault, journal::ReplayFault::none);
    for (int k = 1; k <= 3; ++k) {
        engine::TRacer own = racer(k);
        own.pending = false;
        EXPECT_EQ(replayed.image.racers[k], own) << "racer " << k;
    }
}

TEST_F(JournalledBoard, AStoppedRaceComesBackStoppedWithItsClockStill) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    clock.set(form->race.race_start_ms.load() + 65 * s);
    form->Button2->click();  // "СТОП"
    lap_at(2, 70 * s);       // closes racer 2
    crash_and_start_again(true);

    EXPECT_EQ(form->race.race_state.load(), RaceState::race_stopped);
    EXPECT_EQ(form->Button2->text(), QStringLiteral("Рестарт"));
    EXPECT_TRUE(form->Button3->isEnabled());
    EXPECT_EQ(form->LCDLabel31->text(), QStringLiteral("01"));
    EXPECT_EQ(form->LCDLabel32->text(), QStringLiteral("05"));
    EXPECT_TRUE(racer(2).closed);
    EXPECT_FALSE(racer(1).closed);
    // "Отменить" ends it, and the next start-up offers nothing.
    form->Button3->click();
    crash_and_start_again(true);
    EXPECT_TRUE(questions.empty());
}

TEST_F(JournalledBoard, AFinishedRaceComesBackFinishedAndEachBoatsNextCrossingClosesIt) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(2, 11 * s);
    time_up();
    lap_at(1, hydro_race_ms + 2 * s);
    crash_and_start_again(true);

    EXPECT_EQ(form->race.race_state.load(), RaceState::race_finished);
    EXPECT_FALSE(form->Label3->isHidden()) << "ФИНИШ";
    EXPECT_EQ(form->Button2->text(), QStringLiteral("Подтвердить"));
    EXPECT_TRUE(racer(1).closed);
    EXPECT_EQ(racer(1).finish_ms, 2 * s);
    lap_at(2, hydro_race_ms + 7 * s);
    EXPECT_TRUE(racer(2).closed);
    EXPECT_EQ(racer(2).finish_ms, 7 * s);
    EXPECT_EQ(racer(2).laps, 2);
}

TEST_F(JournalledBoard, ARaceWhoseTimeRanOutWhileDownComesBackFinishedAtItsProperMoment) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(2, 60 * s);
    // As if the program had been down for ten minutes: every record ten minutes older.
    const QString path = in_folder(journal_file());
    std::string older = journal::header_line();
    journal::Numbering numbering;  // the race is named by its arm record's time
    for (journal::Record r : read_file(path).records) {
        r.wall_ms -= 600 * s;
        numbering.stamp(r);
        older += journal::record_line(r);
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(older.data(), static_cast<qint64>(older.size()));
    }
    crash_and_start_again(true);

    EXPECT_EQ(form->race.race_state.load(), RaceState::race_finished);
    EXPECT_FALSE(form->Label3->isHidden()) << "ФИНИШ";
    EXPECT_EQ(form->Button2->text(), QStringLiteral("Подтвердить"));
    const int32_t start = form->race.race_start_ms.load();
    EXPECT_EQ(platform::ms_since(start, form->race.stop_moment_ms.load()), hydro_race_ms);
    // 60 s of race before the records, ten minutes down: the finish was 6 min ago.
    EXPECT_NEAR(platform::ms_since(start, clock.now()), 660 * s, 2 * s);
    const int32_t since_finish = platform::ms_since(form->race.stop_moment_ms.load(), clock.now());
    press_f_key(1);
    ASSERT_TRUE(pump_until([&] { return !racer(1).pending; }));
    EXPECT_TRUE(racer(1).closed);
    EXPECT_EQ(racer(1).finish_ms, since_finish);
    // The journal says so too: the finish at its moment after the resume, then the closing.
    journal_written();
    const journal::Replay replayed = journal::replay(read_file(path).records);
    EXPECT_EQ(replayed.fault, journal::ReplayFault::none);
    EXPECT_EQ(replayed.image.phase, journal::Phase::finished);
    EXPECT_TRUE(replayed.image.racers[1].closed);
    EXPECT_EQ(replayed.image.racers[1].finish_ms, since_finish);
}

TEST_F(JournalledBoard, AnArmedRaceComesBackArmed) {
    drive_to(Situation::armed);
    crash_and_start_again(true);
    EXPECT_EQ(form->Button8->text(), QStringLiteral("СТАРТ!"));
    EXPECT_TRUE(form->Button8->isEnabled());
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_EQ(form->race.racer_count.load(), 3);
    form->Button8->click();
    lap_at(3, 9 * s);
    EXPECT_EQ(racer(3).laps, 1);
}

// The board's model after a restore holds what the restored labels show, in every phase a race
// comes back in: what follows the race reads it and nothing else.
struct RestoredPhase {
    const char* name;
    Situation situation;
    bool armed;
    bool finish;
};

class ModelAfterARestore : public JournalledBoard,
                           public ::testing::WithParamInterface<RestoredPhase> {};

TEST_P(ModelAfterARestore, HoldsWhatTheRestoredBoardShows) {
    const RestoredPhase& phase = GetParam();
    drive_to(Situation::armed);
    if (phase.situation != Situation::armed) {
        form->Button8->click();
        lap_at(1, 10 * s);
        lap_at(2, 12 * s);
        lap_at(1, 21 * s);
        clock.set(form->race.race_start_ms.load() + 65 * s);
        if (phase.situation == Situation::stopped) {
            form->Button2->click();
            lap_at(2, 70 * s);  // closes racer 2
        }
        if (phase.situation == Situation::finished) {
            time_up();
            lap_at(2, hydro_race_ms + 2 * s);  // closes racer 2
        }
    }
    crash_and_start_again(true);

    const board::BoardModel& model = form->model();
    const int32_t laps = phase.situation == Situation::armed ? 0 : 2;
    ASSERT_TRUE(pump_until([&] {
        return model.panels[1].laps == laps && static_cast<bool>(model_shows_labels());
    })) << model_shows_labels().message();
    if (laps != 0) {
        ASSERT_TRUE(pump_until([&] { return model.fastest == 1 && model_shows_labels(); }));
    }
    EXPECT_EQ(model.armed, phase.armed);
    EXPECT_EQ(model.finish, phase.finish);
    EXPECT_EQ(model.racer_count, 3);
    if (phase.situation == Situation::armed) return;  // nobody has started, so all count closed
    EXPECT_EQ(model.panels[2].closed,
              phase.situation == Situation::stopped || phase.situation == Situation::finished);
    EXPECT_FALSE(model.panels[1].closed);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ModelAfterARestore,
    ::testing::Values(RestoredPhase{"armed", Situation::armed, true, false},
                      RestoredPhase{"running", Situation::running, false, false},
                      RestoredPhase{"stopped", Situation::stopped, false, false},
                      RestoredPhase{"finished", Situation::finished, false, true}),
    [](const ::testing::TestParamInfo<RestoredPhase>& info) { return info.param.name; });

TEST_F(JournalledBoard, NoKeepsTheJournalUnderAnotherNameAndStartsAsUsual) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    const QString name = journal_file();
    const QByteArray bytes = file_bytes(in_folder(name));
    ASSERT_FALSE(bytes.isEmpty());
    crash_and_start_again(false);

    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_aborted);
    EXPECT_EQ(form->Button2->text(), QStringLiteral("Старт"));
    EXPECT_EQ(lap_counter(1), QStringLiteral("000"));
    EXPECT_TRUE(files(QStringLiteral("*.journal")).isEmpty());
    EXPECT_EQ(file_bytes(in_folder(name + QStringLiteral(".declined"))), bytes) << "kept as it was";
    crash_and_start_again(true);
    EXPECT_TRUE(questions.empty());
}

TEST_F(JournalledBoard, ATornLastRecordIsLeftOutAndTheQuestionSaysSo) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(1, 20 * s);
    const QString path = in_folder(journal_file());
    QByteArray bytes = file_bytes(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.left(bytes.size() - 7));  // the last lap cut short
    }
    crash_and_start_again(true);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("неполная"))) << questions[0].toStdString();
    // Where the journal ends, in race time: everything after it is lost, not one record.
    EXPECT_TRUE(questions[0].contains(QStringLiteral("журнал обрывается на 00:10 гонки")))
        << questions[0].toStdString();
    EXPECT_EQ(racer(1).laps, 1);
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_started);
}

TEST_F(JournalledBoard, ADamagedRecordEndsTheRestoreThereAndTheQuestionSaysSo) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(1, 20 * s);
    lap_at(1, 30 * s);
    const QString path = in_folder(journal_file());
    QList<QByteArray> lines = file_bytes(path).split('\n');
    ASSERT_GE(lines.size(), 4);
    QByteArray& second_lap =
        lines[lines.size() - 3];  // the last entry is empty, after the final \n
    second_lap[second_lap.size() / 2] = second_lap[second_lap.size() / 2] == 'x' ? 'y' : 'x';
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n'));
    }
    crash_and_start_again(true);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Журнал повреждён")))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("журнал обрывается на 00:10 гонки")))
        << questions[0].toStdString();
    EXPECT_EQ(racer(1).laps, 1) << "only what came before the damage";
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_started);
    // Set aside by the writer's thread, as it goes on in the copy.
    EXPECT_TRUE(pump_until([&] { return QFile::exists(path + QStringLiteral(".restored")); }))
        << "the damaged file is kept";
}

TEST_F(JournalledBoard, OfSeveralUnfinishedRacesTheNewestIsOffered) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    const QString first = journal_file();
    crash_and_start_again(false);
    QFile::rename(in_folder(first + QStringLiteral(".declined")), in_folder(first));
    Parameters heat2;
    heat2.heat_index = 1;
    drive_to(Situation::running, heat2);
    lap_at(2, 10 * s);
    crash_and_start_again(true);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(racer(2).laps, 1);
    EXPECT_EQ(racer(1).laps, 0);
    EXPECT_EQ(file_bytes(in_folder(first)).isEmpty(), false) << "the older one is left alone";
    EXPECT_TRUE(files(QStringLiteral("*.journal")).contains(first));
}

TEST_F(JournalledBoard, AJournalThatCannotBeWrittenIsReportedOnceAndTheRaceGoesOn) {
    protocol::set_protocol_folder_for_tests(in_folder(QStringLiteral("no such folder")));
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(1, 20 * s);
    journal_written();
    pump_for(50);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Журнал гонки"))) << messages[0].toStdString();
    EXPECT_EQ(racer(1).laps, 2);
    EXPECT_EQ(lap_counter(1), QStringLiteral("002"));
}

// The F-keys count in every window: crossings while the question is open belong to the race
// it offers, each with its own moment, and count after "Да".
TEST_F(JournalledBoard, KeysPressedWhileTheQuestionIsOpenCountAfterYes) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    crash();
    responder.on_question = [this](const QString& text) {
        questions.push_back(text);
        for (const int32_t step : {5 * s, 30 * s, 30 * s}) {
            clock.advance(step);
            press_f_key(1);
        }
        clock.advance(2 * s);
        press_f_key(2);
        return true;
    };
    start_again(true);
    ASSERT_EQ(questions.size(), 1u);
    ASSERT_TRUE(pump_until([&] { return lap_counter(1) == QStringLiteral("004"); }));
    const engine::TRacer one = racer(1);
    EXPECT_EQ(one.lap_ms[3], 30 * s) << "three crossings, three laps: none merged";
    EXPECT_EQ(one.lap_ms[4], 30 * s);
    EXPECT_EQ(racer(2).laps, 1);
    // The journal has them after the resume, and replays to the same race.
    journal_written();
    const journal::Replay replayed = journal::replay(read_file(in_folder(journal_file())).records);
    EXPECT_EQ(replayed.fault, journal::ReplayFault::none);
    for (int k = 1; k <= 2; ++k) {
        engine::TRacer own = racer(k);
        own.pending = false;
        EXPECT_EQ(replayed.image.racers[k], own) << "racer " << k;
    }
}

TEST_F(JournalledBoard, KeysPressedWhileTheQuestionIsOpenAreDroppedAfterNo) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    crash();
    responder.on_question = [this](const QString& text) {
        questions.push_back(text);
        clock.advance(5 * s);
        press_f_key(1);
        return false;
    };
    start_again(false);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_aborted);
    // The next race starts clean: nothing held comes into it.
    drive_to(Situation::running);
    pump_for(50);
    EXPECT_EQ(racer(1).laps, 0);
    lap_at(1, 10 * s);
    EXPECT_EQ(racer(1).laps, 1);
}

// Killed while the overwrite or retry question of the confirmation was open: the journal ends
// with the confirmation and no protocol record. The next start offers to write the files.
TEST_F(JournalledBoard, AConfirmedRaceWithoutItsProtocolIsOfferedToWriteIt) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    lap_at(2, 12 * s);
    time_up();
    form->Button2->click();  // "Подтвердить"
    const QString path = in_folder(journal_file());
    crash();
    const std::vector<QString> written = [this] {
        std::vector<QString> lines;
        for (const QString& name : files(QStringLiteral("*.txt"))) lines.push_back(name);
        return lines;
    }();
    ASSERT_EQ(written.size(), 1u);
    const QString protocol = written.front();
    const QByteArray protocol_bytes = file_bytes(in_folder(protocol));
    for (const QString& name : QDir(folder.path())
                                   .entryList({QStringLiteral("*.txt"), QStringLiteral("*.html"),
                                               QStringLiteral("*.csv"), QStringLiteral("*.xlsx")}))
        ASSERT_TRUE(QFile::remove(in_folder(name)));
    rewrite(path, [](journal::Record& r) { return r.kind != journal::RecordKind::protocol; });

    start_again(true);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("протокол которой не был записан")))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(
        QStringLiteral("Записать протокол, страницу результатов и таблицу результатов")));
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_finished_confirmed);
    EXPECT_EQ(file_bytes(in_folder(protocol)), protocol_bytes) << "the same protocol";
    QString stem = protocol;
    stem.chop(4);
    EXPECT_TRUE(QFile::exists(in_folder(stem + QStringLiteral(".html"))));
    EXPECT_TRUE(QFile::exists(in_folder(stem + QStringLiteral(".csv"))));
    EXPECT_TRUE(form->Button6->isEnabled()) << "the Protocol button, as after a confirmation";
    journal_written();
    EXPECT_EQ(journal::replay(read_file(path).records).image.protocol_outcome, "written");
    crash_and_start_again(true);
    EXPECT_TRUE(questions.empty()) << "written now: nothing more to offer";
}

// Wall times of records that carry a moment belong to that moment: the finish a restore adds
// is no exception, so a second crash brings the race back at the same race time.
TEST_F(JournalledBoard, ASecondCrashAfterARestoreThatCameBackFinishedKeepsItsTimes) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    const QString path = in_folder(journal_file());
    // Down for ten minutes: every record ten minutes older.
    rewrite(path, [](journal::Record& r) {
        r.wall_ms -= 600 * s;
        return true;
    });
    crash_and_start_again(true);
    ASSERT_EQ(form->race.race_state.load(), RaceState::race_finished);
    const int32_t race_time = platform::ms_since(form->race.race_start_ms.load(), clock.now());
    ASSERT_NEAR(race_time, 610 * s, 2 * s);

    crash_and_start_again(true);
    ASSERT_EQ(form->race.race_state.load(), RaceState::race_finished);
    const int32_t start = form->race.race_start_ms.load();
    EXPECT_EQ(platform::ms_since(start, form->race.stop_moment_ms.load()), hydro_race_ms);
    EXPECT_NEAR(platform::ms_since(start, clock.now()), race_time, 2 * s);
    clock.advance(3 * s);
    press_f_key(1);  // its closing crossing
    ASSERT_TRUE(pump_until([&] { return racer(1).closed && !racer(1).pending; }));
    EXPECT_NEAR(racer(1).finish_ms, race_time + 3 * s - hydro_race_ms, 2 * s);
    EXPECT_NEAR(racer(1).lap_ms[2], race_time + 3 * s - 10 * s, 2 * s);
}

// A wall clock set back since the crash: the downtime cannot be known, and the question says
// so; the race's clock goes on from the last record.
TEST_F(JournalledBoard, AWallClockSetBackSaysTheDowntimeIsUnknown) {
    drive_to(Situation::running);
    lap_at(1, 40 * s);
    const QString path = in_folder(journal_file());
    rewrite(path, [](journal::Record& r) {
        r.wall_ms += 3'600 * s;  // as if the clock had since been set an hour back
        return true;
    });
    crash_and_start_again(true);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("узнать нельзя")))
        << questions[0].toStdString();
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_started);
    EXPECT_NEAR(platform::ms_since(form->race.race_start_ms.load(), clock.now()), 40 * s, 1 * s);
}

// After "Нет" to the newest of several unfinished races, the next is offered in the same run,
// and the question says how many there are.
TEST_F(JournalledBoard, NoToTheNewestOffersTheNextAndCountsThem) {
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    const QString first = journal_file();
    crash_and_start_again(false);
    ASSERT_TRUE(QFile::rename(in_folder(first + QStringLiteral(".declined")), in_folder(first)));
    Parameters heat2;
    heat2.heat_index = 1;
    drive_to(Situation::running, heat2);
    lap_at(2, 10 * s);
    journal_written();
    {
        QFile later(in_folder(QStringLiteral("later.journal")));
        ASSERT_TRUE(later.open(QIODevice::WriteOnly));
        later.write(QByteArray::fromStdString(journal::checked_line("ecoboard-journal 9")));
    }
    crash();
    int asked = 0;
    responder.on_question = [&](const QString& text) {
        questions.push_back(text);
        return ++asked == 2;  // "Нет" to the newest, "Да" to the next
    };
    start_again(true);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Незавершённых гонок в папке: 2. Это 1-я")))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Заезд 2")));
    EXPECT_TRUE(questions[1].contains(QStringLiteral("Это 2-я"))) << questions[1].toStdString();
    EXPECT_TRUE(questions[1].contains(QStringLiteral("Заезд 1")));
    EXPECT_EQ(racer(1).laps, 1) << "the earlier race is back";
    EXPECT_EQ(racer(2).laps, 0);
    ASSERT_EQ(messages.size(), 1u) << "the journal of a newer version is named";
    EXPECT_TRUE(messages[0].contains(QStringLiteral("более новой версией")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("later.journal")));
}

// In a read-only folder "Нет" cannot set the journal aside: the answer is remembered, the
// operator told why, and the same question does not come back.
TEST_F(JournalledBoard, NoInAReadOnlyFolderIsRememberedAndNotAskedAgain) {
    const std::string mount = (folder.path() + QStringLiteral("/stick")).toStdString();
    test_support::SmallDisk stick(mount, 1024);
    if (!stick.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << stick.why();
    protocol::set_protocol_folder_for_tests(QString::fromStdString(mount));
    drive_to(Situation::running);
    lap_at(1, 10 * s);
    crash();
    ASSERT_TRUE(stick.make_read_only());
    start_again(false);
    ASSERT_EQ(questions.size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("только для чтения")))
        << messages[0].toStdString();
    crash();
    start_again(true);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(form->race.race_state.load(), RaceState::race_aborted);
}

// A restore on a full disk: the continued journal cannot be written, the operator is told, and
// the earlier journal stays at its place as it was, to be offered again.
TEST_F(JournalledBoard, ARestoreOnAFullDiskKeepsTheJournalWhereItWas) {
    const std::string mount = (folder.path() + QStringLiteral("/small")).toStdString();
    test_support::SmallDisk disk(mount, 64);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.why();
    protocol::set_protocol_folder_for_tests(QString::fromStdString(mount));
    drive_to(Situation::running);
    for (int n = 1; n <= 30; ++n) lap_at(1 + n % 3, n * 6 * s);
    const QString path =
        QString::fromStdString(mount) + QStringLiteral("/") +
        QDir(QString::fromStdString(mount)).entryList({QStringLiteral("*.journal")}).value(0);
    crash();
    const QByteArray before = file_bytes(path);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(disk.fill());
    start_again(true);
    ASSERT_EQ(questions.size(), 1u);
    journal_written();
    pump_for(50);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Прежний журнал оставлен")))
        << messages[0].toStdString();
    EXPECT_EQ(file_bytes(path), before) << "the journal as it was";
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".restored")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(mount) + QStringLiteral("/filler")));
    crash_and_start_again(true);
    ASSERT_EQ(questions.size(), 1u) << "offered again, whole";
    EXPECT_EQ(racer(1).laps + racer(2).laps + racer(3).laps, 30);
}

}  // namespace
}  // namespace scoreboard_test
