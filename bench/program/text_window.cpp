// A second floor: the minimal window showing text in the board's two faces at its sizes, so
// that what any window drawing the board's digits pays for its fonts (the font configuration,
// the faces, their glyphs) is told apart from what the scoreboard itself adds.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QFont::insertSubstitutions("Arial", QStringList{"Liberation Sans", "Arimo", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial Black", QStringList{"DejaVu Sans", "Liberation Sans"});
    QWidget window;
    window.setWindowTitle("Text window");
    window.resize(579, 315);
    auto* layout = new QVBoxLayout(&window);
    const struct {
        const char* family;
        int pixels;
        bool bold;
    } faces[] = {{"Arial Black", 48, true}, {"Arial Black", 24, true}, {"Arial", 12, false},
                 {"Arial", 9, true}};
    for (const auto& face : faces) {
        auto* label = new QLabel(QStringLiteral("0123456789 :. Табло"), &window);
        QFont font(QString::fromLatin1(face.family));
        font.setPixelSize(face.pixels);
        font.setBold(face.bold);
        label->setFont(font);
        layout->addWidget(label);
    }
    window.show();
    return QApplication::exec();
}
