#include "shell/dialog_placement.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tagwise {

void PlaceOverOwner(QWidget& dialog) {
  QWidget* parent = dialog.parentWidget();
  if (!parent) return;
  const QWidget* owner = parent->window();
  // A box lays itself out as it shows; its size is the one it will have.
  if (QLayout* layout = dialog.layout()) layout->activate();
  const QSize size = dialog.size();
  const QRect ownerFrame = owner->frameGeometry();
  QRect place(QPoint(0, 0), size);
  place.moveCenter(ownerFrame.center());
  if (const QScreen* screen = owner->screen()) {
    const QRect room = screen->availableGeometry();
    place.moveLeft(
        std::clamp(place.left(), room.left(), std::max(room.left(), room.right() - size.width())));
    place.moveTop(
        std::clamp(place.top(), room.top(), std::max(room.top(), room.bottom() - size.height())));
  }
  dialog.move(place.topLeft());
}

bool DialogPlacer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
      PlaceOverOwner(*dialog);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tagwise
