#pragma once

#include <QObject>

class QLabel;
namespace board {
class BoardFace;
}  // namespace board

namespace additions {

class Decoder;

// "нет декодера" in red beside the board's "Время", while a decoder is configured but not
// connected; hidden otherwise, so a board without a decoder looks as it always has. It follows
// the caption's place and size as the board scales.
class DecoderMark : public QObject {
    Q_OBJECT
  public:
    DecoderMark(board::BoardFace& board, Decoder& decoder);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    void follow();

    // The board's "Время"; watched rather than reached through the board, which is already
    // being taken down when the caption's last events come.
    QLabel* caption_;
    Decoder& decoder_;
    QLabel* mark_;
};

}  // namespace additions
