#include "shell/about_dialog.h"

#include <QFrame>
#include <QLabel>

#include "shell/dialog_units.h"
#include "shell/kestrum_icon.h"

namespace tagwise {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  const DialogUnits u(*this);
  SetUpDialog(*this, u, QStringLiteral("About Tagwise"), 159, 108);

  auto* icon = new QLabel(this);
  const QRect iconPlace = u.Rect(5, 5, 18, 20);
  const int side = std::min(iconPlace.width(), iconPlace.height());
  icon->setPixmap(KestrumIcon().pixmap(side, side));
  icon->setGeometry(iconPlace.x(), iconPlace.y(), side, side);

  AddText(*this, u, QStringLiteral("Tagwise Reference Converter"), {34, 5, 125, 8});
  AddText(*this, u, QStringLiteral("Version 2.2"), {34, 15, 101, 8});
  AddText(*this, u, QStringLiteral("Free software by the Tagwise developers"), {34, 25, 125, 8});
  AddText(*this, u, QStringLiteral("Report problems to the project's issue tracker."), {25, 40, 134, 8});
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("301"));
  rule->setFrameShape(QFrame::Box);
  rule->setStyleSheet(QStringLiteral("background: black; border: none;"));
  rule->setGeometry(u.Rect(0, 55, 159, 2).adjusted(0, 0, 0, 0));
  AddText(*this, u, QStringLiteral("Drag medline files on Tagwise and"), {0, 61, 159, 9},
          QString(), Qt::AlignHCenter | Qt::AlignTop);
  AddText(*this, u, QStringLiteral("drop them to convert to RIS format"), {0, 71, 159, 8},
          QString(), Qt::AlignHCenter | Qt::AlignTop);
  auto* ok = AddButton(*this, u, QStringLiteral("OK"), {63, 88, 32, 14}, QStringLiteral("1"), true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setFocus();
}

}  // namespace tagwise
