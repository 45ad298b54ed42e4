#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// Where the operator sends comments; shown in the about text. Set when the
// program is built (the CMake cache variable ECOBOARD_CONTACT_ADDRESS).
extern const char* const contact_address;

// The about dialog: modeless, created hidden once, closed only by its button.
class TForm5 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm5(QWidget* parent = nullptr);

    // "?" on the scoreboard: shows the dialog, or brings it to the front.
    void show_or_raise();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;

    void Button1Click();

  protected:
    void FormCreate();
    void closeEvent(QCloseEvent* event) override;   // the window manager's close is refused
    void reject() override;                         // so is Escape
    void keyPressEvent(QKeyEvent* event) override;  // Enter presses no button either
    void showEvent(QShowEvent* event) override;     // centred at every showing
};
