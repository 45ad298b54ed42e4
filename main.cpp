#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "additions/journal/folder_hold.h"
#include "board/Unit1.h"
#include "board/Unit5.h"
#include "board/Unit6.h"
#include "board/additions.h"
#include "board/app_options.h"
#include "board/fonts.h"
#include "board/window_memory.h"
#include "platform/qt/translations.h"
#include "protocol/protocol_file.h"

int main(int argc, char* argv[]) {
    // Answered before the window system is reached, so they work without a display.
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    if (const board::AppOptions asked = board::parse_app_options(raw);
        asked.help || asked.version) {
        const QString text = asked.help ? board::app_help_text() : board::app_version_text();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    QApplication app(argc, argv);
    // Before any window: Qt's own dialogs and buttons speak Russian too.
    platform::install_qt_translations(app);
    // Only the Exit button ends the program, never a closed window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Lets the desktop find the menu entry, and with it the icon, of the running program.
    QGuiApplication::setDesktopFileName("org.example.ecoboard");
    install_font_substitutions();
    const board::AppOptions options = board::parse_app_options(QCoreApplication::arguments());
    if (!options.ok()) {
        std::fprintf(stderr, "ecoboard: %s\n", options.error.toLocal8Bit().constData());
        return 2;
    }

    // The race folder is held by one running copy; a second one only looks on, or leaves
    // without touching anything. Held until after the windows are gone.
    const board::FolderHold hold = board::hold_race_folder(protocol::race_files_folder());
    if (hold.mode == board::FolderHold::Mode::exit) return 0;

    auto* Form1 = new TForm1;
    auto* Form6 = new TForm6;
    auto* Form5 = new TForm5;
    Form1->set_dialogs(Form6, Form5);
    board::apply_folder_hold(*Form1, hold);
    // The additions write into the race folder (the day's store and sheet): not in a read-only
    // copy.
    if (hold.mode == board::FolderHold::Mode::own) install_additions(*Form1, options);
    auto* memory = new WindowMemory(Form1, board_settings());  // a child of the board
    memory->restore();
    Form1->show();
    // Asked once the scoreboard is on the screen, from the event loop.
    QTimer::singleShot(0, Form1, [Form1] { Form1->race_journal->offer_restore(*Form1); });

    const int result = QApplication::exec();
    memory->save();

    Form1->shutdown_workers();
    delete Form5;
    delete Form6;
    delete Form1;
    return result;
}
