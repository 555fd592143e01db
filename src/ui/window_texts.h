#pragma once

class QWidget;

namespace navk::ui {

// Passes every text of a window and its controls through the message
// catalogue once: captions, hints, edit texts and list items.
void translateWindowTexts(QWidget* window);

}  // namespace navk::ui
