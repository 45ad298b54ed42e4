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
const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Показать эту справку и выйти."));
const QCommandLineOption version(QStringLiteral("version"),
                                 QStringLiteral("Показать версию программы и выйти."));

const QList<QCommandLineOption>& all_options() {
    static const QList<QCommandLineOption> all{entries, web_port, sound, decoder, help, version};
    return all;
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
    qsizetype width = 0;
    for (const QString& n : names) width = std::max(width, n.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        out += QStringLiteral("  ") + names[i].leftJustified(width + 2) +
               all_options()[i].description() + QLatin1Char('\n');
    }
    return out;
}

QString app_version_text() {
    return QStringLiteral("ecoboard " ECOBOARD_VERSION "\n");
}

AppOptions parse_app_options(const QStringList& arguments) {
    AppOptions options;
    QCommandLineParser parser;
    parser.addOptions(all_options());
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
    return options;
}

}  // namespace board
