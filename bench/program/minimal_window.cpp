// The floor for the program's own start-up, idle and memory figures: a Qt Widgets program
// with one window the size of the scoreboard and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Floor window");
    window.resize(579, 315);
    window.show();
    return QApplication::exec();
}
