#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QPushButton;

namespace board {

// The right-click menu of the "Протокол" button: the results page of the race
// and the folder of the protocols, each opened with the desktop's handler (or
// a message naming it when none opens it).
// Its entries are enabled exactly when the button is; a disabled button shows
// them disabled.
class ProtocolMenu : public QObject {
  public:
    // protocol_path gives the protocol the button opens.
    ProtocolMenu(QPushButton* button, std::function<QString()> protocol_path);
    ~ProtocolMenu() override;

    QMenu* menu() const { return menu_; }
    QAction* page_action() const { return page_; }
    QAction* folder_action() const { return folder_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPushButton* button_;
    std::function<QString()> protocol_path_;
    QMenu* menu_;
    QAction* page_;
    QAction* folder_;
};

}  // namespace board
