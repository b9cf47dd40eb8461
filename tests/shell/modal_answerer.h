// Answers the modal dialogs and message boxes that a test expects, in the
// order they come. A modal that no answer was given for is recorded as
// unexpected and closed, so a test never hangs on it.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

namespace tagwise {

class ModalAnswerer : public QObject {
  Q_OBJECT

 public:
  using Answer = std::function<void(QWidget* modal)>;

  ModalAnswerer();

  // The next modal to appear gets this answer.
  ModalAnswerer& Then(Answer answer);
  // Presses the push button with this object name (a control id).
  ModalAnswerer& Press(const QString& buttonId);
  // Presses a button of a message box.
  ModalAnswerer& PressBox(QMessageBox::StandardButton button);

  int Unused() const { return static_cast<int>(answers_.size()); }
  // One line per modal seen: "object name | caption | text | icon", and
  // "UNEXPECTED " in front of those that had no answer.
  const QStringList& Seen() const { return seen_; }

  static QString Describe(QWidget* modal);
  // Presses the button with this id; an empty id presses a message box's
  // OK. A missing button is reported and the modal closed.
  static void Click(QWidget* modal, const QString& buttonId);

 private:
  void Poll();

  std::deque<Answer> answers_;
  QStringList seen_;
  QPointer<QWidget> answered_;
  QTimer timer_;
};

}  // namespace tagwise
