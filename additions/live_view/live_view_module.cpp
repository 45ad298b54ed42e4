// The live view's module: loaded the first time the view or the judges are switched on, so that
// a board without them maps no library of the server, the network or the QR code.
#include <QObject>
#include <functional>
#include <memory>

#include "additions/live_view/judges_wiring.h"
#include "additions/live_view/live_view.h"
#include "board/addition_module.h"
#include "board/addition_shelf.h"
#include "board/judges_store.h"

namespace board {

// Where the judges' set-up is kept, through the shelf: a change switches the race day on to keep
// it; the kept set-up is read only from a race day already on (one on at start, its store in the
// folder), so a view switched on alone never loads the store just to find nothing kept.
class ShelfJudgesStore : public JudgesStore {
  public:
    explicit ShelfJudgesStore(AdditionShelf& shelf) : shelf_(shelf) {}
    void save_judges(const event::JudgeSetup& setup) override {
        if (JudgesStore* store = shelf_.judges_store()) store->save_judges(setup);
    }
    void load_judges(QObject* context,
                     std::function<void(const event::JudgeSetup&)> kept) override {
        if (JudgesStore* store = shelf_.judges_store_if_on()) {
            store->load_judges(context, std::move(kept));
        }
    }

  private:
    AdditionShelf& shelf_;
};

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
        store_ = std::make_unique<ShelfJudgesStore>(shelf);
        install_judges_on(board, *view, options, store_.get());
    }

  private:
    std::unique_ptr<ShelfJudgesStore> store_;  // the module, and with it this, lives on
};

}  // namespace board

#include "live_view_module.moc"
