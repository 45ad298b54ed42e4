// The decoder's module: loaded the first time the decoder is switched on, so that a board
// without a decoder maps no library of the serial ports, the network or the device manager.
#include <QObject>

#include "additions/decoder/decoder_addition.h"
#include "board/addition_module.h"
#include "board/addition_shelf.h"

namespace board {

class DecoderModule : public QObject, public AdditionModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ECOBOARD_ADDITION_IID)
    Q_INTERFACES(board::AdditionModule)
  public:
    void install(BoardFace& board, const AppOptions& options, AdditionShelf& shelf) override {
        // The shelf's names ask the race day each time, whenever it comes on.
        additions::install_decoder(board, options.decoder, shelf.names());
    }
};

}  // namespace board

#include "decoder_module.moc"
