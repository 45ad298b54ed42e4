/*
 * Turns the command line into an AppOptions and builds the texts for --help and --version. One set
 * of QCommandLineOption constants serves both the parser and the help, so a spelling, value name
 * and description are written once. Parsing answers help and version first, then refuses a line
 * the parser rejected or one with a stray argument, and only then checks the options' values. The
 * first fault fills the error text and ends the checks.
 */
#include "board/app_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <algorithm>

#include "stations/decoder_address.h"

namespace board {
namespace {

// The options as the parser reads them and --help lists them.
const QCommandLineOption entries(QStringLiteral("entries"),
                                 QStringLiteral("Импортировать участников дня из файла CSV."),
                                 QStringLiteral("ФАЙЛ"));
const QCommandLineOption web_port(
    QStringLiteral("web-port"),
    QStringLiteral("Включить просмотр в сети на порту N (0 — любой свободный порт)."),
    QStringLiteral("N"));
const QCommandLineOption sound(QStringLiteral("sound"),
                               QStringLiteral("Звук на этот запуск: tones, voice или tones,voice."),
                               QStringLiteral("СПИСОК"));
const QCommandLineOption decoder(
    QStringLiteral("decoder"),
    QStringLiteral("Декодер транспондеров на этот запуск: tcp:ХОСТ:ПОРТ или serial:ПОРТ."),
    QStringLiteral("АДРЕС"));
const QCommandLineOption judge(
    QStringLiteral("judge"),
    QStringLiteral("Судья с телефоном для лодок списка (1,2,3) на этот запуск; повторяется, "
                   "нужен --web-port."),
    QStringLiteral("ЛОДКИ"));
const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Показать эту справку и выйти."));
const QCommandLineOption version(QStringLiteral("version"),
                                 QStringLiteral("Показать версию программы и выйти."));

// The order here is also the order of the lines in --help.
const QList<QCommandLineOption>& all_options() {
    static const QList<QCommandLineOption> all{entries, web_port, sound,  decoder,
                                               judge,   help,     version};
    return all;
}

// A judge's boats, each of 1..12 once; nullopt and why otherwise.
std::optional<std::vector<int32_t>> judge_boats(const QString& text, QString& error) {
    // Splitting an empty text gives one empty part, which the loop would refuse as a bad number;
    // stopping here gives a plainer message.
    if (text.trimmed().isEmpty()) {
        error = QStringLiteral("--judge: не указаны лодки судьи");
        return std::nullopt;
    }
    std::vector<int32_t> boats;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool number = false;
        const int boat = part.toInt(&number, 10);
        // toInt skips spaces around a number, so the trimmed comparison is what refuses them: "1,
        // 2" splits into "1" and " 2", and the second part fails although it reads as 2. An empty
        // part, as in "1,,2", fails as no number.
        if (!number || boat < 1 || boat > 12 || part.trimmed() != part) {
            error = QStringLiteral("--judge: лодка должна быть числом от 1 до 12, а не «%1» в «%2»")
                        .arg(part, text);
            return std::nullopt;
        }
        if (std::find(boats.begin(), boats.end(), boat) != boats.end()) {
            error = QStringLiteral("--judge: лодка %1 названа дважды в «%2»").arg(boat).arg(text);
            return std::nullopt;
        }
        boats.push_back(boat);
    }
    return boats;
}

}  // namespace

QString app_help_text() {
    QString out = QStringLiteral(
        "Использование: ecoboard [ПАРАМЕТРЫ]\n"
        "Табло подсчёта кругов в гонках радиоуправляемых моделей судов.\n\nПараметры:\n");
    QStringList names;
    for (const QCommandLineOption& o : all_options()) {
        QStringList spelled;
        for (const QString& n : o.names())
            spelled << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString name = spelled.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty()) name += QLatin1Char(' ') + o.valueName();
        names << name;
    }
    // The longest spelling sets the column: "--decoder АДРЕС" has 15 characters, so names are
    // padded to 17 and, after the indent of two, the descriptions line up.
    qsizetype width = 0;
    for (const QString& n : names) width = std::max(width, n.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        out += QStringLiteral("  ") + names[i].leftJustified(width + 2) +
               all_options()[i].description() + QLatin1Char('\n');
    }
    return out;
}

// ECOBOARD_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
QString app_version_text() {
    return QStringLiteral("ecoboard " ECOBOARD_VERSION "\n");
}

// Options checked before a fault stay filled in, so ok() has to be looked at before the other
// fields are used.
AppOptions parse_app_options(const QStringList& arguments) {
    AppOptions options;
    QCommandLineParser parser;
    parser.addOptions(all_options());
    // parse() only reports a bad line, where process() would print a message and end the program.
    const bool parsed = parser.parse(arguments);
    // Read even from a line refused otherwise: the parser still marks what it knew.
    options.help = parser.isSet(help);
    options.version = !options.help && parser.isSet(version);
    if (options.help || options.version) return options;
    if (!parsed) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error =
            QStringLiteral("Лишний аргумент: %1").arg(parser.positionalArguments().first());
        return options;
    }
    if (parser.isSet(entries)) {
        options.entries_file = parser.value(entries);
        // Reached by "--entries=", which the parser accepts with an empty value.
        if (options.entries_file.isEmpty()) {
            options.error = QStringLiteral("--entries: не указан файл");
            return options;
        }
    }
    if (parser.isSet(web_port)) {
        bool number = false;
        const QString text = parser.value(web_port);
        const int port = text.toInt(&number, 10);
        if (!number || port < 0 || port > 65535 || text.trimmed() != text) {
            options.error =
                QStringLiteral("--web-port: порт должен быть числом от 0 до 65535, а не «%1»")
                    .arg(text);
            return options;
        }
        options.web_port = port;
    }
    if (parser.isSet(sound)) {
        bool tones = false;
        bool voice = false;
        for (const QString& part : parser.value(sound).split(QLatin1Char(','))) {
            if (part == QLatin1String("tones")) {
                tones = true;
            } else if (part == QLatin1String("voice")) {
                voice = true;
            } else {
                options.error =
                    QStringLiteral("--sound: ожидается tones, voice или tones,voice, а не «%1»")
                        .arg(parser.value(sound));
                return options;
            }
        }
        // Once given, the option decides both: "--sound tones" sets tones to true and voice to
        // false, while without --sound neither holds a value. They are set after the loop, so a
        // refused list leaves both unset.
        options.tones = tones;
        options.voice = voice;
    }
    if (parser.isSet(decoder)) {
        const QString text = parser.value(decoder);
        if (!stations::parse_decoder_address(text.toStdString())) {
            options.error =
                QStringLiteral("--decoder: ожидается tcp:ХОСТ:ПОРТ или serial:ПОРТ, а не «%1»")
                    .arg(text);
            return options;
        }
        options.decoder = text;
    }
    // Each --judge on the line makes one judge, in the order given. A boat may not be named twice
    // within one judge, but two judges may share it.
    for (const QString& text : parser.values(judge)) {
        std::optional<std::vector<int32_t>> boats = judge_boats(text, options.error);
        if (!boats) return options;
        options.judges.push_back(std::move(*boats));
    }
    // This asks whether a port was given, not what it is, so --web-port 0 is enough.
    if (!options.judges.empty() && !options.web_port) {
        options.error = QStringLiteral("--judge: ссылки судей работают только с --web-port");
    }
    return options;
}

}  // namespace board
