// Dialogs and message boxes open over the window that owns them, never
// where the window system would put a window of its own.
#pragma once

#include <QObject>

class QWidget;

namespace tagwise {

// Centres a dialog over its owner's frame, kept on the owner's screen.
// A dialog without an owner is left where it is.
void PlaceOverOwner(QWidget& dialog);

// Places every dialog of the application as it is shown: installed on the
// application, it watches only the showing of dialogs.
class DialogPlacer : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tagwise
