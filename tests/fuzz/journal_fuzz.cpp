// Fuzzes the journal's reader and replay with arbitrary bytes, in each format version: they
// never crash or read outside a record, every record they accept writes back to a line that
// reads as the same record, in its own version and in every later one, the records kept are
// those before the first fault, and the replayed race stays within its bounds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "journal/journal_reader.h"
#include "journal/journal_replay.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses: a good header or not (of version 1, 2 or the current one), and
    // whether the lines after it get their checksums, so that the fuzzer reaches the records'
    // fields and the replay too.
    std::string bytes;
    const uint8_t mode = size > 0 ? data[0] : 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                                size > 0 ? size - 1 : 0);
    const int32_t version = (mode & 8) != 0 ? 1 : (mode & 32) != 0 ? 2 : journal::format_version;
    if ((mode & 1) != 0) bytes = journal::header_line(version);
    if ((mode & 2) != 0) {
        // Without a cut, bit 16 numbers the lines of version 2 on as the writer does (their race
        // 0, an arm record's time then 0 too), so that whole lines reach the replay.
        const bool numbered = version >= 2 && (mode & 4) == 0 && (mode & 16) != 0;
        std::size_t from = 0;
        uint32_t seq = 0;
        while (from <= rest.size()) {
            const std::size_t end = std::min(rest.find('\n', from), rest.size());
            std::string line(rest.substr(from, end - from));
            if (numbered) {
                const std::size_t kind_end = std::min(line.find(' '), line.size());
                line.insert(kind_end, " " + std::to_string(++seq) + " 0");
            }
            bytes += journal::checked_line(line);
            from = end + 1;
        }
        // A cut tail, as a power cut leaves it.
        if ((mode & 4) != 0)
            bytes.resize(bytes.size() - std::min<std::size_t>(bytes.size(), 1u + (mode >> 4)));
    } else {
        bytes.append(rest);
    }

    const journal::JournalRead read = journal::read_journal(bytes);
    if (read.status != journal::ReadStatus::whole &&
        read.status != journal::ReadStatus::torn_tail &&
        read.status != journal::ReadStatus::bad_line) {
        check(read.records.empty());
    }
    // A record of one version is one of every later version too, never of an earlier one.
    for (const int32_t as : {1, 2, journal::format_version}) {
        if (as < read.version) continue;
        std::string rewritten = journal::header_line(as);
        for (const journal::Record& r : read.records) {
            const std::string line = journal::record_line(r, as);
            const journal::ParsedLine back =
                journal::parse_record_line(std::string_view(line).substr(0, line.size() - 1), as);
            check(back.fault == journal::LineFault::none);
            // A version 1 line has no number of its own: the reader gives it its place's.
            if (as >= 2) check(back.record == r);
            rewritten += line;
        }
        // The records kept read back the same from their own lines, in each version.
        const journal::JournalRead again = journal::read_journal(rewritten);
        check(again.status == journal::ReadStatus::whole);
        check(again.records == read.records);
    }

    const journal::Replay replayed = journal::replay(read.records);
    check(replayed.applied >= 0 && static_cast<size_t>(replayed.applied) <= read.records.size());
    check((replayed.fault == journal::ReplayFault::none) ==
          (static_cast<size_t>(replayed.applied) == read.records.size()));
    const journal::RaceImage& image = replayed.image;
    if (image.phase != journal::Phase::none) {
        check(image.settings.racer_count >= 1 && image.settings.racer_count <= 12);
    }
    for (const engine::TRacer& racer : image.racers) {
        check(racer.laps >= 0 && racer.laps <= engine::max_laps);
        check(racer.best_lap_no >= 0 && racer.best_lap_no <= racer.laps);
    }
    return 0;
}
