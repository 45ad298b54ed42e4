/*
 * Shows a red label next to the board's caption while a decoder is configured but its link is not
 * connected. Two things drive it: the caption's move, resize and font events, which place the
 * label again, and the decoder's changed signal, which shows or hides it. The constructor runs
 * both steps once so that the label starts out right.
 */
#include "additions/decoder/decoder_mark.h"

#include <QEvent>
#include <QLabel>

#include "additions/decoder/decoder_addition.h"
#include "board/board_face.h"

namespace additions {

DecoderMark::DecoderMark(board::BoardFace& board, Decoder& decoder)
    : QObject(&decoder),
      caption_(&board.clock_caption()),
      decoder_(decoder),
      mark_(new QLabel(&board.board_window())) {
    mark_->setObjectName(QStringLiteral("DecoderMark"));
    mark_->setText(QStringLiteral("нет декодера"));
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark_->hide();
    caption_->installEventFilter(this);
    connect(&decoder_, &Decoder::changed, this, &DecoderMark::follow);
    place();
    follow();
}

bool DecoderMark::eventFilter(QObject* watched, QEvent* event) {
    // Compared, never reached: the caption's last events come while it is taken down.
    if (watched == caption_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                event->type() == QEvent::FontChange)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void DecoderMark::place() {
    const QLabel* caption = caption_;
    QFont font = caption->font();
    font.setBold(true);
    mark_->setFont(font);
    QPalette palette = mark_->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 48, 48));
    mark_->setPalette(palette);
    mark_->adjustSize();
    const QRect c = caption->geometry();
    // The gap and the centring follow the caption's height: with a caption 30 high and a label 18
    // high, the label starts 10 past the caption's right edge and 6 below its top.
    mark_->move(c.right() + c.height() / 3, c.top() + (c.height() - mark_->height()) / 2);
}

void DecoderMark::follow() {
    const bool gone =
        decoder_.configured() && decoder_.link().state() != DecoderLink::State::connected;
    if (gone == mark_->isVisible()) return;
    mark_->setVisible(gone);
    if (gone) mark_->raise();
}

}  // namespace additions
