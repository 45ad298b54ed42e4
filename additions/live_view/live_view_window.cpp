/*
 * Builds the window's labels once and refills them whenever an address is shown. One call to
 * show_address sets the text, the note and the QR picture together, so the printed address and the
 * code cannot differ.
 */
#include "additions/live_view/live_view_window.h"

#include <QFont>
#include <QPixmap>
#include <QVBoxLayout>

#include "additions/live_view/qr_image.h"

namespace board {

LiveViewWindow::LiveViewWindow() {
    setObjectName(QStringLiteral("LiveViewWindow"));
    setWindowTitle(QStringLiteral("Просмотр в сети"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(
        QStringLiteral("Откройте этот адрес на телефоне или наведите камеру на код:"), this);
    hint->setWordWrap(true);
    address_label = new QLabel(this);
    address_label->setObjectName(QStringLiteral("LiveViewAddress"));
    address_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = address_label->font();
    big.setPointSize(20);
    big.setBold(true);
    address_label->setFont(big);
    address_label->setAlignment(Qt::AlignCenter);
    code_label = new QLabel(this);
    code_label->setObjectName(QStringLiteral("LiveViewCode"));
    code_label->setAlignment(Qt::AlignCenter);
    note_label = new QLabel(this);
    note_label->setObjectName(QStringLiteral("LiveViewNote"));
    note_label->setWordWrap(true);
    note_label->hide();
    layout->addWidget(hint);
    layout->addWidget(address_label);
    layout->addWidget(code_label);
    layout->addWidget(note_label);
}

// May be called again for a new address: every label is overwritten. An empty note hides its
// label, so it takes no room in the layout. If the text cannot be encoded, the picture is null and
// the code's label stays blank.
void LiveViewWindow::show_address(const QString& url, const QString& note) {
    url_ = url;
    address_label->setText(url);
    note_label->setText(note);
    note_label->setVisible(!note.isEmpty());
    // Eight pixels a module: some eight centimetres across, readable from a metre or two.
    code_label->setPixmap(QPixmap::fromImage(qr_image(url, 8)));
    // Last, because the size is worked out from the new texts and picture.
    adjustSize();
}

}  // namespace board
