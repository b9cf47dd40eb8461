// Receives the files that the window opens in their viewer, in place of the
// desktop's handler: QDesktopServices::setUrlHandler("file", &catcher, "Open").
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace tagwise {

class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

}  // namespace tagwise
