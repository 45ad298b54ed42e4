// Prints what a race journal holds: the race protocol computed from the journal alone, as the
// program writes it at the confirmation (Windows-1251, CR LF), or with --laps every counted lap.
// Usage: journal_protocol JOURNAL OUT.txt | journal_protocol --laps JOURNAL
// Exit status: 0 for a whole journal, 3 for one with a torn last record, 2 for a damaged one
// (what comes before the damage is printed), 1 when the file is no journal or cannot be read.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <string>

#include "journal/journal_reader.h"
#include "journal/journal_replay.h"
#include "platform/qt/text_file.h"
#include "protocol/protocol_text.h"

namespace {

int status_of(const journal::JournalRead& read, const journal::Replay& replayed) {
    if (read.status == journal::ReadStatus::bad_line ||
        replayed.fault != journal::ReplayFault::none) {
        return 2;
    }
    return read.status == journal::ReadStatus::torn_tail ? 3 : 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool laps = argc == 3 && std::string(argv[1]) == "--laps";
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s JOURNAL OUT.txt | %s --laps JOURNAL\n", argv[0], argv[0]);
        return 1;
    }
    QFile file(QString::fromLocal8Bit(laps ? argv[2] : argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", laps ? argv[2] : argv[1]);
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const journal::JournalRead read =
        journal::read_journal(std::string_view(bytes.constData(), bytes.size()));
    const journal::Replay replayed = journal::replay(read.records);
    const journal::RaceImage& image = replayed.image;
    if (image.phase == journal::Phase::none) {
        std::fprintf(stderr, "no race journal\n");
        return 1;
    }
    const int status = status_of(read, replayed);

    if (laps) {
        for (int32_t k = 1; k <= image.settings.racer_count; ++k) {
            const engine::TRacer& r = image.racers[k];
            for (int32_t n = 1; n <= r.laps; ++n) std::printf("%d %d %d\n", k, n, r.lap_ms[n]);
        }
        return status;
    }

    // The race as it stands, confirmed: the protocol the program writes from the same records.
    auto race = std::make_unique<engine::RaceData>();
    race->settings = image.settings;
    race->racer_count.store(image.settings.racer_count);
    race->race_start_ms.store(image.start_ms);
    race->racers = image.racers;
    race->race_state.store(engine::RaceState::race_finished_confirmed);
    platform::TextFile1251 out;
    if (!out.create(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    for (const std::string& line : protocol::protocol_lines(protocol::protocol_snapshot(*race))) {
        out.write_line(line);
    }
    if (!out.close() || out.write_failed()) return 1;
    return status;
}
