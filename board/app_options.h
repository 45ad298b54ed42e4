#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace board {

// What the command line asks of this run, for a club's fixed set-up and for tests. Each
// option only overrides the choice the program remembers; without options it starts as usual.
struct AppOptions {
    QString entries_file;         // --entries ФАЙЛ: the race day's competitors to import
    std::optional<int> web_port;  // --web-port N: the live view on port N (0: any free port)
    std::optional<bool> tones;    // --sound tones[,voice]: a tone for every key, this run
    std::optional<bool> voice;    // --sound [tones,]voice: spoken calls, this run
    QString decoder;              // --decoder tcp:HOST:PORT | serial:PATH: the decoder, this run
    bool help = false;            // -h, --help: the options, each in a line, and nothing else
    bool version = false;         // --version: the version, and nothing else
    QString error;                // why the command line was refused; empty when it was not
    bool ok() const { return error.isEmpty(); }

    // --judge 1,2,3 (repeatable, with --web-port): a judge's phone for those boats, this run
    std::vector<std::vector<int32_t>> judges;
};

// arguments as QCoreApplication::arguments() gives them, the program's own name first. Help and
// version are answered whatever else the line holds, so they are never refused.
AppOptions parse_app_options(const QStringList& arguments);

// What --help and --version print, each line ending in a line break.
QString app_help_text();
QString app_version_text();

}  // namespace board
