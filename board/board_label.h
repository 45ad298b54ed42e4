#pragma once

#include <QLabel>

// A scoreboard label. When its face is a substitute for one the board was
// laid out in, it keeps that face's line box and digit width: it sizes itself
// to the laid-out heights and its digits sit where the layout put them. It
// follows every change of its font, those of the proportional scaling included.
class BoardLabel : public QLabel {
    Q_OBJECT
  public:
    explicit BoardLabel(QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void fit_laid_out_face();

    bool stretching_ = false;
};
