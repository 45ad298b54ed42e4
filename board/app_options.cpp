#include "board/app_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace board {

AppOptions parse_app_options(const QStringList& arguments) {
    AppOptions options;
    QCommandLineParser parser;
    const QCommandLineOption entries(QStringLiteral("entries"),
                                     QStringLiteral("Импортировать участников из файла CSV."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption web_port(QStringLiteral("web-port"),
                                      QStringLiteral("Включить просмотр в сети на порту N."),
                                      QStringLiteral("N"));
    const QCommandLineOption sound(
        QStringLiteral("sound"),
        QStringLiteral("Звук на этот запуск: tones, voice или tones,voice."),
        QStringLiteral("LIST"));
    parser.addOptions({entries, web_port, sound});
    if (!parser.parse(arguments)) {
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
    return options;
}

}  // namespace board
