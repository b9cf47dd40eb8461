// Paths pass between the engine's byte strings and Qt's texts in the
// file system's own encoding, so that every name survives the trip.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace tagwise {

inline QString ToQPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

inline std::string FromQPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace tagwise
