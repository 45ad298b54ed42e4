#include "board/race_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "board/Unit1.h"
#include "board/situations.h"
#include "engine/text_forms.h"
#include "journal/journal_restore.h"
#include "platform/core/clock.h"
#include "platform/core/durable_file.h"
#include "platform/qt/shell.h"
#include "protocol/written_path.h"

namespace {

// A journal far larger than any race writes is no journal of ours.
constexpr qint64 largest_journal = 64 << 20;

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

QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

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
    hooks.path_for = [this](const engine::RaceSettings&) {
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
    writer_ = platform::create_running<journal::JournalWriter>(dispatcher_, std::move(hooks),
                                                               race.event_seq.load());
    race.event_sink = writer_.get();
}

BoardJournal::~BoardJournal() {
    dispatcher_.close();
    writer_.reset();
    race_.event_sink = nullptr;
}

void BoardJournal::protocol_written(const QString& path, protocol::WriteResult result) {
    journal::Record r;
    r.kind = journal::RecordKind::protocol;
    r.wall_ms = platform::utc_ms();
    r.outcome = outcome_name(result);
    r.file_name = QFileInfo(path).fileName().toStdString();
    writer_->post_record(race_.event_seq.fetch_add(1), std::move(r));
}

QString restore_question(const journal::FoundJournal& found) {
    const journal::RaceImage& image = found.replay.image;
    const engine::RaceSettings& s = image.settings;
    const platform::LocalDateTime& d = s.event_datetime;
    QString text = QStringLiteral("Найдена незавершённая гонка: %1, %2, %3, от %4.%5.%6 %7:%8.")
                       .arg(utf8(s.class_text), utf8(s.heat_text), utf8(s.group_text), two(d.day),
                            two(d.month), QString::number(d.year), two(d.hour), two(d.minute));
    if (found.read.status == journal::ReadStatus::torn_tail &&
        found.replay.fault == journal::ReplayFault::none) {
        text += QStringLiteral("\nПоследняя запись журнала неполная, она будет пропущена.");
    } else if (found.read.status == journal::ReadStatus::bad_line ||
               found.replay.fault != journal::ReplayFault::none) {
        text += QStringLiteral(
            "\nЖурнал повреждён: гонка будет восстановлена до первой повреждённой записи.");
    }
    return text + QStringLiteral("\nВосстановить её?");
}

void BoardJournal::offer_restore(TForm1& board) {
    const QDir folder = QFileInfo(protocol::protocol_file_name(race_)).absoluteDir();
    std::vector<journal::FoundJournal> found;
    const QStringList names =
        folder.entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        if (file.size() > largest_journal || !file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        found.push_back(journal::examine_journal(
            file.fileName().toStdString(), std::string_view(bytes.constData(), bytes.size())));
    }
    const std::optional<std::size_t> offer = journal::journal_to_offer(found);
    if (!offer) return;
    const journal::FoundJournal& chosen = found[*offer];
    if (platform::ask_yes_no(restore_question(chosen))) {
        restore(board, chosen);
        return;
    }
    // Kept under another name, so it is not offered again.
    platform::rename_to_new(chosen.path,
                            journal::aside_name(chosen.path, "declined", platform::file_exists));
}

void BoardJournal::restore(TForm1& board, const journal::FoundJournal& found) {
    const journal::RaceImage& old = found.replay.image;
    const journal::ResumePlan plan =
        journal::plan_resume(old, platform::utc_ms(), platform::now_ms());
    const journal::RaceImage image = journal::resumed_image(old, plan);

    // The journal goes on in a copy of its whole records, the old file set aside as it was.
    const std::vector<journal::Record> kept(found.read.records.begin(),
                                            found.read.records.begin() + found.replay.applied);
    writer_->continue_journal(race_.event_seq.fetch_add(1), found.path,
                              journal::aside_name(found.path, "restored", platform::file_exists),
                              kept);
    journal::Record resume;
    resume.kind = journal::RecordKind::resume;
    resume.wall_ms = platform::utc_ms();
    resume.moment_ms = plan.now_ms;
    resume.shift_ms = plan.shift_ms;
    writer_->post_record(race_.event_seq.fetch_add(1), resume);
    if (plan.finish) {
        engine::RaceEvent finish;
        finish.kind = engine::RaceEventKind::finish;
        finish.seq = race_.event_seq.fetch_add(1);
        finish.moment_ms = plan.finish_ms;
        writer_->post(finish);
    }

    board.ResetForm();
    journal::restore_race(race_, image);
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
        case journal::Phase::finished:
            board.apply_situation(board::finished_situation);
            // The clock's last second before the finish, under the finish label.
            show_clock_at(board, platform::ms_since(image.start_ms, image.stop_ms) - 1);
            board.Label3->show();
            break;
        default:
            break;
    }
    board.race_events.tell({board::RaceEventKind::restored});
}
