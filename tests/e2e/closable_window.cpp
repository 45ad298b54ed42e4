// The counterpart of the scoreboard's refusal: a Qt window that accepts a close request and then
// ends, so the exit test can show that the request it sends reaches a Qt program at all.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Closable window");
    window.resize(200, 100);
    window.show();
    return QApplication::exec();
}
