#include "modal_answerer.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

namespace tagwise {

ModalAnswerer::ModalAnswerer() {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
  timer_.start(5);
}

ModalAnswerer& ModalAnswerer::Then(Answer answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

ModalAnswerer& ModalAnswerer::Press(const QString& buttonId) {
  return Then([buttonId](QWidget* modal) { Click(modal, buttonId); });
}

ModalAnswerer& ModalAnswerer::PressBox(QMessageBox::StandardButton button) {
  return Then([button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box && box->button(button)) box->button(button)->click();
  });
}

QString ModalAnswerer::Describe(QWidget* modal) {
  QString text;
  QString icon;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    text = box->text();
    icon = QString::number(box->icon());
  }
  return modal->objectName() + " | " + modal->windowTitle() + " | " + text + " | " + icon;
}

void ModalAnswerer::Click(QWidget* modal, const QString& buttonId) {
  if (auto* box = qobject_cast<QMessageBox*>(modal); box && buttonId.isEmpty()) {
    if (box->button(QMessageBox::Ok)) box->button(QMessageBox::Ok)->click();
    return;
  }
  if (auto* button = modal->findChild<QPushButton*>(buttonId)) {
    button->click();
  } else {
    qWarning("no button %s in %s", qPrintable(buttonId), qPrintable(Describe(modal)));
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
  }
}

void ModalAnswerer::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == answered_ || !modal->isVisible()) return;
  answered_ = modal;
  if (answers_.empty()) {
    seen_.append("UNEXPECTED " + Describe(modal));
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->done(QMessageBox::Cancel);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);
    }
    return;
  }
  seen_.append(Describe(modal));
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  answer(modal);
}

}  // namespace tagwise
