#include "settings/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>

namespace tagwise {
namespace {

const char* const SECTION = "Tagwise";

// Reads an integer key as the profile reader did: optional blanks and sign,
// then decimal digits; text without digits reads as 0. A missing key gives
// the default.
int ReadInteger(const QSettings& store, const char* key, int defaultValue) {
  const QVariant value = store.value(key);
  if (!value.isValid()) return defaultValue;
  const QByteArray text = value.toString().trimmed().toLatin1();
  long long number = 0;
  bool negative = false;
  qsizetype i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0');
    if (number > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

// A text key. An unquoted value holding commas comes back from the store as
// a list; it is joined again so that the path reads as it was typed.
std::string ReadText(const QSettings& store, const char* key, const char* defaultValue) {
  const QVariant value = store.value(key);
  if (!value.isValid()) return defaultValue;
  if (value.typeId() == QMetaType::QStringList) {
    return value.toStringList().join(QLatin1Char(',')).toStdString();
  }
  return value.toString().toStdString();
}

}  // namespace

std::string DefaultSettingsPath() {
  // GenericConfigLocation follows XDG_CONFIG_HOME (else ~/.config).
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return (base + QStringLiteral("/tagwise/tagwise.ini")).toStdString();
}

Settings ReadSettings(const std::string& path) {
  const Settings defaults;
  Settings settings;
  QSettings store(QString::fromStdString(path), QSettings::IniFormat);
  store.beginGroup(SECTION);
  settings.DefOutfile = ReadText(store, "DefOutfile", defaults.DefOutfile.c_str());
  settings.Sound = ReadInteger(store, "Sound", defaults.Sound);
  settings.Notify = ReadInteger(store, "Notify", defaults.Notify);
  settings.ErrorTag = ReadInteger(store, "ErrorTag", defaults.ErrorTag);
  settings.ErrorAuthor = ReadInteger(store, "ErrorAuthor", defaults.ErrorAuthor);
  settings.AutoDetect = ReadInteger(store, "AutoDetect", defaults.AutoDetect);
  settings.StayOnTop = ReadInteger(store, "StayOnTop", defaults.StayOnTop);
  settings.DefFilter = ReadInteger(store, "DefFilter", defaults.DefFilter);
  settings.RMVersion = ReadInteger(store, "RMVersion", defaults.RMVersion);
  // Reference Manager 6 to 8 and the RIS of today; any other number is
  // none of them.
  if (settings.RMVersion < 0 || settings.RMVersion > RM_VERSION_TODAY) {
    settings.RMVersion = defaults.RMVersion;
  }
  store.endGroup();
  return settings;
}

bool WriteSettings(const std::string& path, const Settings& settings) {
  const QString file = QString::fromStdString(path);
  QDir().mkpath(QFileInfo(file).absolutePath());
  QSettings store(file, QSettings::IniFormat);
  // The keys are handed over in this order; the INI file itself lists the
  // keys of a section sorted by name.
  const QString defOutfile = QString::fromStdString(settings.DefOutfile);
  const struct {
    const char* key;
    int value;
  } integers[] = {
      {"Sound", settings.Sound},           {"Notify", settings.Notify},
      {"RMVersion", settings.RMVersion},   {"ErrorTag", settings.ErrorTag},
      {"ErrorAuthor", settings.ErrorAuthor}, {"AutoDetect", settings.AutoDetect},
      {"DefFilter", settings.DefFilter},   {"StayOnTop", settings.StayOnTop},
  };
  // A file that holds every key with the text it would be given is left as
  // it is: rewriting it would change nothing but cost a lock file and two
  // waits for the disk, which on a busy disk keep the program from ending.
  store.beginGroup(SECTION);
  const auto holds = [&store](const char* key, const QString& text) {
    const QVariant value = store.value(key);
    return value.typeId() == QMetaType::QString && value.toString() == text;
  };
  bool unchanged = store.status() == QSettings::NoError && holds("DefOutfile", defOutfile);
  for (const auto& entry : integers) {
    unchanged = unchanged && holds(entry.key, QString::number(entry.value));
  }
  if (unchanged) return true;
  store.setValue("DefOutfile", defOutfile);
  for (const auto& entry : integers) store.setValue(entry.key, QString::number(entry.value));
  store.endGroup();
  store.sync();
  return store.status() == QSettings::NoError;
}

}  // namespace tagwise
