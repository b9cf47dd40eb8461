#include "shell/dialog_units.h"

#include <QFontMetrics>

#include <algorithm>

namespace tagwise {

DialogUnits::DialogUnits(const QWidget& dialog) {
  const QFontMetrics metrics(dialog.font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  baseX_ = std::max(4, (metrics.horizontalAdvance(letters) / 26 + 1) / 2);
  baseY_ = std::max(8, metrics.height());
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return {x * baseX_ / 4, y * baseY_ / 8, width * baseX_ / 4, height * baseY_ / 8};
}

QSize DialogUnits::Size(int width, int height) const {
  return {width * baseX_ / 4, height * baseY_ / 8};
}

void SetUpDialog(QDialog& dialog, const DialogUnits& units, const QString& caption, int width,
                 int height) {
  dialog.setWindowTitle(caption);
  dialog.setModal(true);
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setFixedSize(units.Size(width, height));
}

QLabel* AddText(QDialog& dialog, const DialogUnits& units, const QString& text,
                const QRect& place, const QString& objectName, Qt::Alignment alignment) {
  auto* label = new QLabel(text, &dialog);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(alignment);
  label->setWordWrap(place.height() > 10);
  label->setGeometry(units.Rect(place.x(), place.y(), place.width(), place.height()));
  if (!objectName.isEmpty()) label->setObjectName(objectName);
  return label;
}

QPushButton* AddButton(QDialog& dialog, const DialogUnits& units, const QString& text,
                       const QRect& place, const QString& objectName, bool isDefault) {
  auto* button = new QPushButton(text, &dialog);
  button->setObjectName(objectName);
  button->setGeometry(units.Rect(place.x(), place.y(), place.width(), place.height()));
  button->setAutoDefault(false);
  button->setDefault(isDefault);
  return button;
}

}  // namespace tagwise
