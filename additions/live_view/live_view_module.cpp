// The live view's module: loaded the first time the view or the judges are switched on, so that
// a board without them maps no library of the server, the network or the QR code.
#include <QObject>

#include "additions/live_view/judges_wiring.h"
#include "additions/live_view/live_view.h"
#include "board/addition_module.h"
#include "board/addition_shelf.h"

namespace board {

class LiveViewModule : public QObject, public AdditionModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ECOBOARD_ADDITION_IID)
    Q_INTERFACES(board::AdditionModule)
  public:
    void install(BoardFace& board, const AppOptions& options, AdditionShelf& shelf) override {
        LiveView* view = install_live_view(board, options);
        if (view == nullptr) return;
        view->set_racer_names([names = shelf.names().entry_name](int32_t racer) {
            return names(racer).toStdString();
        });
        // Asked only now: the store switches the race day on, which a board whose view is off
        // never needs for the judges.
        install_judges_on(board, *view, options, shelf.judges_store());
    }
};

}  // namespace board

#include "live_view_module.moc"
