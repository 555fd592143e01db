/*
 * Two stacked, auto-repeating arrow buttons that move a clamped position by step and then emit
 * clicked. The position is written into the associated edit field when one is set.
 */
#include "ui/updown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace navk::ui {

UpDown::UpDown(QWidget* parent, int minimum, int maximum, int step, int position)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), step_(step), position_(position) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setAutoRepeat(true);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setAutoRepeat(true);
  for (QToolButton* b : {up_, down_}) {
    // NoFocus keeps the arrows out of the Tab order.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, &UpDown::clickUp);
  connect(down_, &QToolButton::clicked, this, &UpDown::clickDown);
}

void UpDown::setPosition(int position) {
  // Because of the clamp, a click at a limit still emits clicked with the position unchanged. The
  // constructor stores its position without clamping or showing it.
  position_ = std::clamp(position, minimum_, maximum_);
  showPosition();
}

void UpDown::clickUp() {
  setPosition(position_ + step_);
  emit clicked();
}

void UpDown::clickDown() {
  setPosition(position_ - step_);
  emit clicked();
}

void UpDown::showPosition() {
  if (associate_) associate_->setText(QString::number(position_));
}

}  // namespace navk::ui
