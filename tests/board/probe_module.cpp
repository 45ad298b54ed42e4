// A module for the shelf's tests: a section of two items, a checkable one and one with keys; the
// outer build first switches the plain probe on, as the judges switch the race day on.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QObject>
#include <QShortcut>

#include "board/addition_module.h"
#include "board/addition_shelf.h"
#include "board/board_face.h"
#include "board/board_menu.h"

namespace probe {

class ProbeModule : public QObject, public board::AdditionModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ECOBOARD_ADDITION_IID)
    Q_INTERFACES(board::AdditionModule)
  public:
    void install(board::BoardFace& board, const board::AppOptions&,
                 board::AdditionShelf& shelf) override {
        const QString name = QStringLiteral(PROBE_NAME);
        // What the test reads: how often each probe was installed.
        const QByteArray count = "installs_" PROBE_NAME;
        qApp->setProperty(count.constData(), qApp->property(count.constData()).toInt() + 1);
#ifdef PROBE_OUTER
        shelf.switch_on(QStringLiteral("probe"));
#else
        (void)shelf;
#endif
        board.menu().begin_section(name);
        QMenu* menu = board.menu().menu();
        QAction* toggle = menu->addAction(name + QStringLiteral(" вкл"));
        toggle->setCheckable(true);
        toggle->setObjectName(name + QStringLiteral("-toggle"));
        QAction* window = menu->addAction(name + QStringLiteral(" окно…"));
        window->setObjectName(name + QStringLiteral("-window"));
        QObject::connect(window, &QAction::triggered, qApp, [name] {
            const QByteArray opened = "opened_" + name.toUtf8();
            qApp->setProperty(opened.constData(), qApp->property(opened.constData()).toInt() + 1);
        });
        auto* shortcut = new QShortcut(QKeySequence(PROBE_KEYS), &board.board_window());
        shortcut->setObjectName(name + QStringLiteral("-shortcut"));
        QObject::connect(shortcut, &QShortcut::activated, window, &QAction::trigger);
    }
};

}  // namespace probe

#include "probe_module.moc"
