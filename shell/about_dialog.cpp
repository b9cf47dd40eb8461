#include "shell/about_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>

#include "core/version.h"
#include "shell/dialog_units.h"
#include "shell/kestrum_icon.h"

namespace tagwise {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  const DialogUnits u(*this);
  SetUpDialog(*this, u, QStringLiteral("About Tagwise"), 159, 120);

  auto* icon = new QLabel(this);
  const QRect iconPlace = u.Rect(5, 5, 18, 20);
  const int side = std::min(iconPlace.width(), iconPlace.height());
  icon->setPixmap(KestrumIcon().pixmap(side, side));
  icon->setGeometry(iconPlace.x(), iconPlace.y(), side, side);

  AddText(*this, u, QStringLiteral("Tagwise Reference Converter"), {34, 5, 125, 8});
  AddText(*this, u, QStringLiteral("Version ") + QString::fromLatin1(VERSION), {34, 15, 101, 8});
  AddText(*this, u, QStringLiteral("By the Tagwise developers"), {34, 25, 125, 8});
  AddText(*this, u, QStringLiteral("Send reports to the developers"), {25, 40, 125, 8});
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("301"));
  rule->setAutoFillBackground(true);
  QPalette black = rule->palette();
  black.setColor(QPalette::Window, Qt::black);
  rule->setPalette(black);
  rule->setGeometry(u.Rect(0, 55, 159, 2));
  AddText(*this, u, QStringLiteral("Drag medline files on Tagwise and"), {0, 61, 159, 9}, QString(),
          Qt::AlignHCenter | Qt::AlignTop);
  AddText(*this, u, QStringLiteral("drop them to convert to RIS format"), {0, 71, 159, 8},
          QString(), Qt::AlignHCenter | Qt::AlignTop);
  // Which choice of Options > "RefMan Version..." today's managers read best.
  AddText(*this, u, QStringLiteral("For Zotero, EndNote, Mendeley: RIS of today"), {0, 84, 159, 8},
          QStringLiteral("hint"), Qt::AlignHCenter | Qt::AlignTop);
  auto* ok =
      AddButton(*this, u, QStringLiteral("OK"), {63, 100, 32, 14}, QStringLiteral("1"), true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setFocus();
}

}  // namespace tagwise
