#include "shell/type_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include "core/sources.h"
#include "shell/dialog_units.h"

namespace tagwise {

TypeDialog::TypeDialog(QWidget* parent, Settings& settings)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("TYPEBOX"));
  const DialogUnits u(*this);
  SetUpDialog(*this, u, QStringLiteral("Source File Type"), 223, 135);

  AddText(*this, u,
          QStringLiteral("Tagwise automatically detects the data source if you add a two-letter "
                         "prefix to the input filename. E.g. use a filename like \"PM001.TXT\" "
                         "for a PubMed file. If your files do not follow this scheme, select "
                         "manual and do not mix types while dropping."),
          {10, 10, 115, 70});
  auto* prefixes = new QGroupBox(QStringLiteral("Prefixes"), this);
  prefixes->setGeometry(u.Rect(130, 10, 87, 75));
  const struct {
    const char* text;
    int y;
  } prefixTexts[] = {{"BM: BioMedNet", 18},        {"CC: Current Contents", 28},
                     {"GM: Grateful Med", 39},     {"HG: HealthGate", 49},
                     {"KF: Knowledge Finder", 58}, {"PM: PubMed", 68}};
  for (const auto& p : prefixTexts) AddText(*this, u, QString::fromLatin1(p.text), {137, p.y, 78, 8});

  automatic_ = new QRadioButton(QStringLiteral("Auto-detect type by filename"), this);
  automatic_->setObjectName(QStringLiteral("1000"));
  automatic_->setGeometry(u.Rect(10, 85, 115, 10));
  manual_ = new QRadioButton(QStringLiteral("Select type manually:"), this);
  manual_->setObjectName(QStringLiteral("1001"));
  manual_->setGeometry(u.Rect(10, 98, 100, 10));
  auto* group = new QButtonGroup(this);
  group->addButton(automatic_);
  group->addButton(manual_);
  (settings.AutoDetect != 0 ? automatic_ : manual_)->setChecked(true);

  sources_ = new QComboBox(this);
  sources_->setObjectName(QStringLiteral("1003"));
  sources_->setGeometry(u.Rect(20, 113, 96, 14));
  // The index of an entry is its SourceType; today's MEDLINE format comes last.
  for (const SourceInfo& info : SOURCES) {
    sources_->addItem(QString::fromUtf8(info.name.data(), static_cast<qsizetype>(info.name.size())));
  }
  sources_->setCurrentIndex(settings.DefFilter >= 0 && settings.DefFilter < sources_->count()
                                ? settings.DefFilter
                                : -1);
  // Choosing a source means choosing it by hand.
  connect(sources_, &QComboBox::activated, manual_, [this] { manual_->setChecked(true); });

  auto* ok = AddButton(*this, u, QStringLiteral("OK"), {165, 95, 50, 14}, QStringLiteral("1"), true);
  auto* cancel = AddButton(*this, u, QStringLiteral("Cancel"), {165, 111, 50, 14}, QStringLiteral("2"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  automatic_->setFocus();
}

void TypeDialog::accept() {
  settings_.DefFilter = sources_->currentIndex();
  settings_.AutoDetect = automatic_->isChecked() ? 1 : 0;
  QDialog::accept();
}

}  // namespace tagwise
