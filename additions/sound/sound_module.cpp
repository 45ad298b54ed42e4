// The sound's module: loaded the first time a switch of the sound is on, so that a board without
// sound maps no library of the synthesiser, the audio output or the sound server.
#include <QObject>

#include "additions/sound/sound_switches.h"
#include "board/addition_module.h"
#include "board/addition_shelf.h"

namespace board {

class SoundModule : public QObject, public AdditionModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ECOBOARD_ADDITION_IID)
    Q_INTERFACES(board::AdditionModule)
  public:
    void install(BoardFace& board, const AppOptions& options, AdditionShelf& shelf) override {
        install_sound(board, options, shelf.names().entry_name);
    }
};

}  // namespace board

#include "sound_module.moc"
