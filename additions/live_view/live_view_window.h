#pragma once

#include <QLabel>
#include <QWidget>

namespace board {

// The live view's address in large print and as a QR code, for the phones at the lake.
class LiveViewWindow : public QWidget {
    Q_OBJECT
  public:
    LiveViewWindow();
    // note, when not empty, stands under the code: where the address can be reached from.
    void show_address(const QString& url, const QString& note = {});
    QString shown_url() const { return url_; }

    QLabel* address_label = nullptr;
    QLabel* code_label = nullptr;
    QLabel* note_label = nullptr;

  private:
    QString url_;
};

}  // namespace board
