/*
 * Ties a race to its journal on disk. While the race runs, its events go to a writer through a
 * pointer set in the race. For a race left unfinished, offer_restore() searches the folder and
 * asks about one journal after another until a yes; the race is then restored, or, if it was
 * already confirmed, only its files are written. A no sets the journal aside. Crossings made while
 * a question stands are held, and every way out has to release or drop them. The folder's
 * ownership is checked before the search and again after each answer, because a dialog can stay
 * open for long.
 */
#include "board/race_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "board/Unit1.h"
#include "board/declined_journals.h"
#include "board/journal_search.h"
#include "board/situations.h"
#include "engine/crossing_input.h"
#include "engine/text_forms.h"
#include "journal/journal_restore.h"
#include "platform/core/clock.h"
#include "platform/core/durable_file.h"
#include "platform/qt/shell.h"
#include "protocol/written_path.h"

namespace {

// These words go into the journal's records, so changing one would make new journals differ from
// those already on disk.
const char* outcome_name(protocol::WriteResult result) {
    switch (result) {
        case protocol::WriteResult::written:
            return "written";
        case protocol::WriteResult::create_failed:
            return "create_failed";
        case protocol::WriteResult::write_failed:
            return "write_failed";
        case protocol::WriteResult::close_failed:
            return "close_failed";
    }
    return "unknown";
}

// Pads with a zero to two digits: 7 becomes 07, for the date and time in the question.
QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Whole seconds are cut, not rounded: 125 999 ms gives 2 minutes and (125 999 - 120 000) / 1 000 =
// 5 seconds.
void show_clock_at(TForm1& board, int32_t elapsed_ms) {
    const int32_t minutes = elapsed_ms / 60'000;
    const int32_t seconds = (elapsed_ms - minutes * 60'000) / 1'000;
    board.ShowClock(engine::two_digit_text(minutes), engine::two_digit_text(seconds));
}

}  // namespace

QString journal_path(const engine::RaceData& race) {
    QString path = protocol::protocol_file_name(race);
    if (path.endsWith(QStringLiteral(".txt"))) path.chop(4);
    return path + QStringLiteral(".journal");
}

BoardJournal::BoardJournal(engine::RaceData& race) : race_(race) {
    journal::WriterHooks hooks;
    // Runs when the writer asks for a path, not here, so it sees the race's settings and
    // read_only_ as they are then. An empty string means no journal.
    hooks.path_for = [this](const engine::RaceSettings&) {
        // Never a journal in a folder another copy holds.
        if (read_only_) return std::string();
        const QString path = journal_path(race_);
        // No journal at all rather than one outside the race's folder.
        return protocol::stays_inside(protocol::race_files_folder(), path) ? path.toStdString()
                                                                           : std::string();
    };
    hooks.on_failure = [] {
        platform::show_message(QStringLiteral(
            "Журнал гонки не удаётся записать на диск. Гонка продолжается, но после сбоя "
            "программы её нельзя будет восстановить."));
    };
    hooks.on_continue_failure = [] {
        platform::show_message(QStringLiteral(
            "Журнал восстановленной гонки не удаётся записать на диск. Прежний журнал оставлен "
            "на месте без изменений. Гонка продолжается, но после нового сбоя программы она "
            "восстановится только до прежнего журнала."));
    };
    writer_ = platform::create_running<journal::JournalWriter>(dispatcher_, std::move(hooks),
                                                               race.event_seq);
    // A plain pointer; the writer stays owned by this object, and the destructor takes the pointer
    // back.
    race.event_sink = writer_.get();
}

BoardJournal::~BoardJournal() {
    dispatcher_.close();
    writer_.reset();
    // Leaves the race without a pointer to the destroyed writer. The race therefore has to outlive
    // this object.
    race_.event_sink = nullptr;
}

// Records a failed write as well as a good one, with the word for its outcome. Only the file's
// name is kept, without its folder.
void BoardJournal::protocol_written(const QString& path, protocol::WriteResult result) {
    journal::Record r;
    r.kind = journal::RecordKind::protocol;
    r.wall_ms = platform::utc_ms();
    r.outcome = outcome_name(result);
    r.file_name = QFileInfo(path).fileName().toStdString();
    writer_->post_record(std::move(r));
}

// Builds the text from the image the replay reached, so it describes what a yes would bring back.
// `place` counts from 1 and is mentioned only when there are several races.
QString restore_question(const journal::FoundJournal& found, const journal::ResumePlan& plan,
                         int place, int count) {
    const journal::RaceImage& image = found.replay.image;
    const engine::RaceSettings& s = image.settings;
    const platform::LocalDateTime& d = s.event_datetime;
    const QString race =
        QStringLiteral("%1, %2, %3, от %4.%5.%6 %7:%8")
            .arg(utf8(s.class_text), utf8(s.heat_text), utf8(s.group_text), two(d.day),
                 two(d.month), QString::number(d.year), two(d.hour), two(d.minute));
    // Such a race is over and only its files are owed, so the remarks below about where the
    // journal ends and how the clock goes on do not apply.
    if (journal::needs_protocol(image)) {
        return QStringLiteral(
                   "Найдена подтверждённая гонка, протокол которой не был записан: %1.\n"
                   "Программа остановилась во время записи протокола.\n"
                   "Записать протокол, страницу результатов и таблицу результатов этой гонки?")
            .arg(race);
    }
    QString text = QStringLiteral("Найдена незавершённая гонка: %1.").arg(race);
    if (count > 1) {
        text += QStringLiteral(
                    "\nНезавершённых гонок в папке: %1. Это %2-я из них, начиная с "
                    "самой поздней.")
                    .arg(QString::number(count), QString::number(place));
    }
    // Where the journal ends, in the race's own time: what came after it is lost.
    const int32_t end_ms = platform::ms_since(image.start_ms, image.anchor_ms);
    // With a start and an anchor 754 000 ms apart this says 12:34, from 754 000 / 60 000 = 12 and
    // 754 % 60 = 34. An armed race, or one without an anchor, has no race time to name.
    const QString end = image.has_anchor && image.phase != journal::Phase::armed
                            ? QStringLiteral("журнал обрывается на %1:%2 гонки")
                                  .arg(utf8(engine::two_digit_text(end_ms / 60'000)),
                                       utf8(engine::two_digit_text(end_ms / 1'000 % 60)))
                            : QStringLiteral("журнал обрывается до старта гонки");
    // The milder wording needs a replay without a fault too; a torn journal whose replay also
    // failed falls to the damage wording below.
    if (found.read.status == journal::ReadStatus::torn_tail &&
        found.replay.fault == journal::ReplayFault::none) {
        text += QStringLiteral(
                    "\nПоследняя запись журнала неполная: %1, всё, что было позже, "
                    "не записано.")
                    .arg(end);
    } else if (found.read.status == journal::ReadStatus::bad_line ||
               found.replay.fault != journal::ReplayFault::none) {
        text += QStringLiteral(
                    "\nЖурнал повреждён: гонка будет восстановлена до первой повреждённой записи, "
                    "%1.")
                    .arg(end);
    }
    // Only a running race's clock depends on how long the program was down, so the other phases
    // get no such warning.
    if (!plan.downtime_known && image.phase == journal::Phase::running) {
        text += QStringLiteral(
            "\nЧасы компьютера показывают время раньше последней записи журнала: сколько "
            "программа была остановлена, узнать нельзя. Часы гонки продолжатся с последней "
            "записи журнала.");
    }
    return text + QStringLiteral("\nВосстановить её?");
}

// From here on the writer's hook gives no path, may_start_race() answers no with this text, and
// offer_restore() returns at once.
void BoardJournal::set_read_only(const QString& refusal) {
    read_only_ = true;
    refusal_ = refusal;
}

// Shows the refusal itself, so the caller has only to stop.
bool BoardJournal::may_start_race() const {
    if (!read_only_) return true;
    platform::show_message(refusal_);
    return false;
}

// Asks the lock anew at each call, since it can be lost while the program runs. Without a lock
// object there is nothing to lose and the answer is yes.
bool BoardJournal::folder_still_ours() const {
    if (folder_lock_ == nullptr || folder_lock_->still_held()) return true;
    platform::show_message(
        QStringLiteral("Файл блокировки папки протоколов удалён или занят другой копией "
                       "программы:\n%1\nЖурналы гонок в этой папке оставлены без изменений.")
            .arg(QDir::toNativeSeparators(folder_lock_->path())));
    return false;
}

void BoardJournal::offer_restore(TForm1& board) {
    // The journals of a folder another copy holds are that copy's: never read, renamed or
    // continued here.
    if (read_only_ || !folder_still_ours()) return;
    const QString folder = QFileInfo(protocol::protocol_file_name(race_)).absolutePath();
    // A journal declined earlier is known by its path together with a fingerprint of its bytes,
    // the pair set_aside() remembers when it cannot rename the file.
    const JournalSearch search =
        find_journals(folder, {}, [](const QString& path, const QByteArray& bytes) {
            return declined_before(path, journal_fingerprint(bytes));
        });
    for (const QString& path : search.newer) {
        platform::show_message(
            QStringLiteral("Найден журнал гонки, записанный более новой версией программы. Эта "
                           "версия не может его прочитать:\n%1")
                .arg(QDir::toNativeSeparators(path)));
    }
    // These are indexes into search.found, not journals, so that the same index also finds the
    // journal's fingerprint.
    const std::vector<std::size_t> offers = journal::journals_to_offer(search.found);
    const int count = static_cast<int>(offers.size());
    for (int place = 1; place <= count; ++place) {
        const std::size_t i = offers[static_cast<std::size_t>(place - 1)];
        const journal::FoundJournal& found = search.found[i];
        // The F-keys count in every window: crossings made while the question is open belong
        // to the race it offers, from the moment it was asked.
        engine::hold_crossings(race_);
        // The clocks are read before the question opens, and one plan serves both its text and the
        // restore, so the operator gets what the question described.
        const int64_t wall_now = platform::utc_ms();
        const journal::ResumePlan plan =
            journal::plan_resume(found.replay.image, wall_now, platform::now_ms());
        const bool yes = platform::ask_yes_no(restore_question(found, plan, place, count));
        // The question may have stood open for long.
        if (!folder_still_ours()) {
            // The race offered will not be restored here, so no race is left to take these
            // crossings.
            engine::drop_held_crossings(race_);
            return;
        }
        if (yes) {
            if (journal::needs_protocol(found.replay.image)) {
                // The race was confirmed before the program stopped, so crossings made now cannot
                // be its own. In the other branch restore() releases them itself.
                engine::drop_held_crossings(race_);
                write_missing_protocol(board, found);
            } else {
                restore(board, found, plan, wall_now);
            }
            // One race at most is taken up. The journals not yet asked about keep their names and
            // stay in the folder.
            return;
        }
        // Dropped before the next turn holds again, so crossings made under this question do not
        // pass to the next race offered.
        engine::drop_held_crossings(race_);
        set_aside(found, search.fingerprints[i]);
    }
}

void BoardJournal::set_aside(const journal::FoundJournal& found, const QByteArray& fingerprint) {
    // Kept under another name, so it is not offered again.
    if (platform::rename_to_new(found.path,
                                journal::aside_name(found.path, "declined", platform::file_exists)))
        return;
    const QString path = QString::fromStdString(found.path);
    // Reached only when the rename failed. The file keeps its name, so this memory alone stops the
    // next search from offering it again.
    remember_declined(path, fingerprint);
    platform::show_message(
        QStringLiteral("Папка журнала открыта только для чтения, поэтому журнал нельзя отложить "
                       "под другим именем:\n%1\nПрограмма запомнила ответ и больше не будет "
                       "предлагать эту гонку.")
            .arg(QDir::toNativeSeparators(path)));
}

void BoardJournal::write_missing_protocol(TForm1& board, const journal::FoundJournal& found) {
    // Only the records the replay applied go on: if 120 were read and it stopped after 100, the
    // first 100 are kept.
    const std::vector<journal::Record> kept(found.read.records.begin(),
                                            found.read.records.begin() + found.replay.applied);
    writer_->continue_journal(
        found.path, journal::aside_name(found.path, "restored", platform::file_exists), kept);
    // The form is cleared before the image goes into the race; a reset afterwards would follow the
    // restored records instead of preceding them.
    board.ResetForm();
    journal::restore_race(race_, found.replay.image);
    // A copy, so turning button6_on off here leaves the shared confirmed_situation as it is.
    board::ButtonSituation confirmed = board::confirmed_situation;
    confirmed.button6_on = false;
    board.apply_situation(confirmed);
    board.show_finish();
    board.show_race_state(false);
    board.race_events.tell({board::RaceEventKind::restored});
    // Then as after a confirmation.
    board.write_confirmed_race_files();
}

void BoardJournal::restore(TForm1& board, const journal::FoundJournal& found,
                           const journal::ResumePlan& plan, int64_t wall_now_ms) {
    const journal::RaceImage& old = found.replay.image;
    // Both images are needed: the old one for the records that tell of the resumption, the resumed
    // one for the race itself.
    const journal::RaceImage image = journal::resumed_image(old, plan);

    // The journal goes on in a copy of its whole records, the old file set aside as it was.
    const std::vector<journal::Record> kept(found.read.records.begin(),
                                            found.read.records.begin() + found.replay.applied);
    writer_->continue_journal(
        found.path, journal::aside_name(found.path, "restored", platform::file_exists), kept);
    // Posted after continue_journal(), so they follow the kept records in the journal that goes
    // on.
    for (journal::Record& r : journal::resume_records(old, plan, wall_now_ms))
        writer_->post_record(std::move(r));

    board.ResetForm();
    journal::restore_race(race_, image);
    // Sets the buttons for the phase the journal reached. Only a stopped or finished race gets its
    // clock text here, from its stop time.
    switch (image.phase) {
        case journal::Phase::armed:
            board.apply_situation(board::armed_situation);
            break;
        case journal::Phase::running:
            board.apply_situation(board::running_situation);
            break;
        case journal::Phase::stopped:
            board.apply_situation(board::stopped_situation);
            show_clock_at(board, platform::ms_since(image.start_ms, image.stop_ms));
            break;
        // One millisecond is taken off below: a race of exactly 600 000 ms shows 9 minutes 59
        // seconds, not 10 minutes 0.
        case journal::Phase::finished:
            board.apply_situation(board::finished_situation);
            // The clock's last second before the finish, under the finish label.
            show_clock_at(board, platform::ms_since(image.start_ms, image.stop_ms) - 1);
            board.show_finish();
            break;
        default:
            break;
    }
    // The crossings made while the question was open, as the race would have taken them.
    engine::release_held_crossings(race_);
    restored_ = image;
    board.show_race_state(image.phase == journal::Phase::armed);
    // Told last, after the panels are set and the held crossings released, so listeners start from
    // the restored race.
    board.race_events.tell({board::RaceEventKind::restored});
}
