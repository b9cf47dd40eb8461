#include "bench/corpus.h"

#include <algorithm>
#include <cstdio>

namespace tagwise::bench {

namespace {

// clang-format off
constexpr std::string_view WORDS[] = {
    "patients", "treatment", "clinical", "study", "results", "significant", "increased",
    "reduced", "therapy", "disease", "cells", "expression", "analysis", "risk", "group",
    "controls", "compared", "years", "months", "follow-up", "mortality", "survival", "cardiac",
    "renal", "hepatic", "pulmonary", "chronic", "acute", "randomised", "trial", "placebo",
    "dose", "response", "receptor", "protein", "gene", "mutation", "levels", "serum", "plasma",
    "blood", "pressure", "heart", "failure", "infarction", "coronary", "artery", "surgery",
    "outcome", "children", "adults", "elderly", "women", "men", "incidence", "prevalence",
    "factors", "associated", "with", "the", "of", "in", "and", "was", "were", "to", "for",
    "a", "by", "on", "after", "between", "during", "than", "not", "these", "data", "suggest",
    "that", "may", "be", "an", "effect", "effects", "inhibition", "activity", "tissue",
    "tumour", "cancer", "carcinoma", "metastasis", "diagnosis", "screening", "prognosis",
    "infection", "antibody", "antigen", "immune", "insulin", "glucose", "diabetes", "obesity",
    "lipid", "cholesterol", "stroke", "brain", "neurons", "cognitive", "depression", "anxiety",
    "exposure", "smoking", "alcohol", "nutrition", "bone", "density", "fracture", "muscle",
    "exercise", "training", "performance", "imaging", "ultrasound", "tomography", "resonance",
    "measured", "observed", "median", "mean", "range", "interval", "confidence", "ratio",
    "regression", "multivariate", "cohort", "prospective", "retrospective", "cross-sectional",
};
// clang-format on

// clang-format off
constexpr std::string_view SURNAMES[] = {
    "Smith", "Jones", "Brown", "Miller", "Garcia", "Nakamura", "Okada", "Olsen", "Kim", "Lee",
    "Chen", "Wang", "Li", "Zhang", "Muller", "Schmidt", "Fischer", "Weber", "Meyer", "Wagner",
    "Rossi", "Russo", "Ferrari", "Dubois", "Martin", "Bernard", "Petit", "Lopez", "Gonzalez",
    "Perez", "Sanchez", "Ivanov", "Petrov", "Andersen", "Nielsen", "Hansen", "Johansson",
    "Larsson", "Kowalski", "Nowak", "Tanaka", "Suzuki", "Sato", "Watanabe", "Ito", "Yamamoto",
    "van der Berg", "de Jong", "van Dijk", "O'Brien", "MacDonald", "Taylor", "Wilson", "Davies",
    "Evans", "Thomas", "Roberts", "Walker", "Wright", "Green", "White", "Hall", "Allen", "King",
    "Scott", "Baker", "Adams", "Nelson", "Hill", "Campbell", "Mitchell", "Carter", "Phillips",
};
// clang-format on

constexpr std::string_view SUFFIXES[] = {"Jr", "Sr", "2nd", "3rd"};

// clang-format off
constexpr std::string_view JOURNALS[] = {
    "Am J Med", "Lancet", "N Engl J Med", "BMJ", "JAMA", "Circulation", "J Biol Chem",
    "Nature", "Science", "Cell", "Ann Intern Med", "Arch Intern Med", "Pediatrics",
    "Ann Thorac Surg", "Transplantation", "Kidney Int", "Hepatology", "Gastroenterology",
    "Diabetes", "Diabetologia", "Stroke", "Neurology", "Brain", "J Clin Invest", "Blood",
    "Cancer Res", "J Natl Cancer Inst", "Br J Cancer", "Allergy", "Thorax", "Chest",
    "Am J Cardiol", "Eur Heart J", "J Am Coll Cardiol", "Br Heart J", "Clin Chem",
};
// clang-format on

constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// clang-format off
constexpr std::string_view HEADINGS[] = {
    "Heart Failure", "Heart Diseases", "Coronary Artery Bypass", "Myocardial Infarction",
    "Hypertension", "Blood Pressure", "Kidney", "Kidney Failure, Chronic", "Liver Cirrhosis",
    "Diabetes Mellitus, Type 2", "Insulin", "Glucose", "Obesity", "Cholesterol", "Stroke",
    "Brain Neoplasms", "Breast Neoplasms", "Colorectal Neoplasms", "Lung Neoplasms",
    "Asthma", "Pneumonia", "HIV Infections", "Tuberculosis", "Depression", "Alzheimer Disease",
    "Bone Density", "Osteoporosis", "Fractures, Bone", "Exercise", "Smoking", "Alcohol Drinking",
    "Receptors, Adrenergic", "Antineoplastic Agents", "Anti-Bacterial Agents", "Cardiotonic Agents",
    "Heart Transplantation", "Tomography, X-Ray Computed", "Magnetic Resonance Imaging",
    "Risk Factors", "Prognosis", "Survival Rate", "Follow-Up Studies", "Prospective Studies",
    "Retrospective Studies", "Double-Blind Method", "Treatment Outcome", "Age Factors",
};
// clang-format on

// clang-format off
constexpr std::string_view CHECK_TAGS[] = {
    "Human", "Humans", "Male", "Female", "Aged", "Adult", "Middle Aged", "Child", "Adolescent",
    "Animals", "Rats", "Mice", "Support, Non-U.S. Gov't", "Support, U.S. Gov't, P.H.S.",
};
// clang-format on

// clang-format off
constexpr std::string_view SUBHEADINGS[] = {
    "diagnosis", "therapy", "drug therapy", "surgery", "mortality", "physiopathology",
    "metabolism", "pathology", "epidemiology", "etiology", "complications", "prevention & control",
    "adverse effects", "genetics", "blood", "chemistry", "pharmacology", "analogs & derivatives",
    "radiography", "ultrasonography", "immunology", "physiology", "therapeutic use",
};
// clang-format on

// Codes of the MeSH subheading table, as HealthGate writes them.
// clang-format off
constexpr std::string_view SUBHEADING_CODES[] = {
    "DI", "TH", "DT", "SU", "MO", "PP", "ME", "PA", "EP", "ET", "CO", "PC",
    "AE", "GE", "BL", "CH", "PD", "AA", "RA", "US", "IM", "PH", "TU",
};
// clang-format on

// clang-format off
constexpr std::string_view PUB_TYPES[] = {
    "Journal Article", "Journal Article", "Journal Article", "Review", "Clinical Trial",
    "Randomized Controlled Trial", "Comparative Study", "Letter", "Editorial", "Case Reports",
};
// clang-format on

// clang-format off
constexpr std::string_view CAPITAL_PUB_TYPES[] = {
    "JOURNAL ARTICLE", "JOURNAL ARTICLE", "REVIEW", "CLINICAL TRIAL", "TUTORIAL",
    "TECHNICAL REPORT", "LETTER", "EDITORIAL", "CONGRESS",
};
// clang-format on

// clang-format off
constexpr std::string_view SUBSTANCES[] = {
    "0 (Antineoplastic Agents)", "0 (Cardiotonic Agents)", "0 (Antihypertensive Agents)",
    "50-99-7 (Glucose)", "11061-68-0 (Insulin)", "57-88-5 (Cholesterol)", "7440-70-2 (Calcium)",
    "EC 3.4.15.1 (Peptidyl-Dipeptidase A)", "0 (Receptors, Adrenergic, beta)",
};
// clang-format on

// clang-format off
constexpr std::string_view DEPARTMENTS[] = {
    "Department of Cardiology", "Department of Medicine", "Division of Nephrology",
    "Department of Surgery", "Institute of Pharmacology", "Department of Epidemiology",
    "Laboratory of Molecular Biology", "Department of Paediatrics", "Cancer Research Unit",
};
// clang-format on

// clang-format off
constexpr std::string_view PLACES[] = {
    "University Hospital, Leiden, The Netherlands", "Boston, MA", "Karolinska Institute, Stockholm",
    "University of Tokyo, Japan", "Charite, Berlin, Germany", "Hopital Necker, Paris, France",
    "Mayo Clinic, Rochester, MN", "Royal Infirmary, Edinburgh, UK", "McGill University, Montreal",
};
// clang-format on

constexpr std::string_view LANGUAGES[] = {"Eng", "Eng", "Eng", "Eng", "Ger", "Fre", "Jpn", "Spa"};
constexpr std::string_view LANGUAGE_NAMES[] = {"English", "English", "English",
                                               "German",  "French",  "Japanese"};

// The width of a wrapped line, as the services print them.
constexpr int LINE_WIDTH = 78;

void AppendLine(std::string& out, std::string_view tagColumn, std::string_view value) {
  out.append(tagColumn).append(value).append("\r\n");
}

std::string Number(std::uint64_t n) { return std::to_string(n); }

}  // namespace

std::uint64_t Random::Next() {
  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int Random::Between(int low, int high) {
  const auto span = static_cast<std::uint64_t>(high - low + 1);
  return low + static_cast<int>(Next() % span);
}

CorpusGenerator::CorpusGenerator(SourceType source, std::uint64_t seed)
    : source_(source),
      random_(seed * 1000003u + static_cast<std::uint64_t>(source)),
      serial_(7000000u + static_cast<std::uint32_t>(seed % 1000) * 1000u) {}

std::string_view CorpusGenerator::Prefix() const {
  switch (source_) {
    case SRC_BIOMEDNET:
      return "BM";
    case SRC_CURRENT_CONTENTS:
      return "CC";
    case SRC_GRATEFUL_MED:
      return "GM";
    case SRC_HEALTHGATE:
      return "HG";
    case SRC_KNOWLEDGE_FINDER:
      return "KF";
    default:
      return "PM";
  }
}

void CorpusGenerator::AppendReference(std::string& out) {
  ++serial_;
  switch (source_) {
    case SRC_BIOMEDNET:
      AppendBioMedNet(out);
      break;
    case SRC_CURRENT_CONTENTS:
    case SRC_KNOWLEDGE_FINDER:
      AppendKnowFinder(out);
      break;
    case SRC_GRATEFUL_MED:
      AppendGratefulMed(out);
      break;
    case SRC_HEALTHGATE:
      AppendHealthGate(out);
      break;
    default:
      AppendPubMed(out);
      break;
  }
  out.append("\r\n");
}

std::string CorpusGenerator::Prose(int length) {
  std::string text;
  bool sentenceStart = true;
  while (static_cast<int>(text.size()) < length) {
    std::string word(random_.Pick(WORDS));
    if (sentenceStart) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    if (!text.empty()) text += ' ';
    text += word;
    if (random_.Chance(6)) text += ',';
    sentenceStart = random_.Chance(8);
    if (sentenceStart) {
      if (random_.Chance(20))
        text += " (p < 0." + Number(static_cast<std::uint64_t>(random_.Between(1, 5))) + ")";
      text += '.';
    }
  }
  if (!sentenceStart) text += '.';
  return text;
}

std::string CorpusGenerator::Title() {
  std::string title = Prose(random_.Between(40, 180));
  if (random_.Chance(15))
    title.insert(title.size() - 1, ": a " + std::string(random_.Pick(WORDS)) + " study");
  return title;
}

std::string CorpusGenerator::AuthorName() {
  std::string name(random_.Pick(SURNAMES));
  name += ' ';
  const int initials = random_.Between(1, 3);
  for (int i = 0; i < initials; ++i) name += static_cast<char>('A' + random_.Between(0, 25));
  if (random_.Chance(3)) name.append(" ").append(random_.Pick(SUFFIXES));
  return name;
}

std::string CorpusGenerator::SourceLine(bool blankBeforeVolume) {
  std::string line(random_.Pick(JOURNALS));
  line += ' ' + Number(static_cast<std::uint64_t>(random_.Between(1975, 1999)));
  if (random_.Chance(80)) line.append(" ").append(random_.Pick(MONTHS));
  if (random_.Chance(40)) line += ' ' + Number(static_cast<std::uint64_t>(random_.Between(1, 28)));
  line += blankBeforeVolume ? "; " : ";";
  line += Number(static_cast<std::uint64_t>(random_.Between(1, 400)));
  if (random_.Chance(85))
    line += '(' + Number(static_cast<std::uint64_t>(random_.Between(1, 24))) + ')';
  // A few references of every export lack their pages.
  if (random_.Chance(97)) {
    const int first = random_.Between(1, 2400);
    line += ':' + Number(static_cast<std::uint64_t>(first));
    if (random_.Chance(90))
      line += '-' + Number(static_cast<std::uint64_t>(random_.Between(1, 99)));
  }
  return line;
}

std::string CorpusGenerator::Address() {
  return std::string(random_.Pick(DEPARTMENTS)) + ", " + std::string(random_.Pick(PLACES)) + ".";
}

void CorpusGenerator::AppendWrapped(std::string& out, std::string_view tagColumn,
                                    std::string_view value, int indent, bool keepBlankAtBreak) {
  out.append(tagColumn);
  std::size_t column = tagColumn.size();
  const auto width = static_cast<std::size_t>(LINE_WIDTH);
  while (column + value.size() > width) {
    // Break at the last blank that fits.
    std::size_t room = width - column;
    std::size_t cut = value.rfind(' ', room);
    if (cut == std::string_view::npos || cut == 0) {
      cut = value.find(' ');
      if (cut == std::string_view::npos) break;
    }
    out.append(value.substr(0, keepBlankAtBreak ? cut + 1 : cut)).append("\r\n");
    out.append(static_cast<std::size_t>(indent), ' ');
    value.remove_prefix(cut + 1);
    column = static_cast<std::size_t>(indent);
  }
  out.append(value).append("\r\n");
}

void CorpusGenerator::AppendPubMed(std::string& out) {
  // 20 to 40 fields: 3 to 30 authors and 5 to 25 headings share what the
  // other fields leave.
  int fields = random_.Between(20, 40);
  const int fixed = 14;
  int rest = std::max(8, fields - fixed);
  const int authors = std::clamp(random_.Between(3, std::min(30, rest - 5)), 3, 30);
  rest -= authors;
  const int headings = std::clamp(rest, 5, 25);

  AppendLine(out, "PMID- ", Number(serial_));
  AppendLine(out, "UI  - ", Number(serial_ + 88000000u));
  for (int i = 0; i < authors; ++i) AppendLine(out, "AU  - ", AuthorName());
  AppendWrapped(out, "TI  - ", Title(), 6, false);
  AppendLine(out, "LA  - ", random_.Pick(LANGUAGES));
  for (int i = 0; i < headings; ++i) {
    std::string heading;
    if (i < 3 && random_.Chance(60)) {
      heading = random_.Pick(CHECK_TAGS);
    } else {
      heading = random_.Pick(HEADINGS);
      if (random_.Chance(30)) heading = "*" + heading;
      const int subs = random_.Between(0, 3);
      for (int s = 0; s < subs; ++s) {
        heading += random_.Chance(25) ? "/*" : "/";
        heading += random_.Pick(SUBHEADINGS);
      }
    }
    AppendLine(out, "MH  - ", heading);
  }
  const int substances = random_.Between(0, 3);
  for (int i = 0; i < substances; ++i) AppendLine(out, "RN  - ", random_.Pick(SUBSTANCES));
  // A few references lack their publication type.
  if (random_.Chance(97)) AppendLine(out, "PT  - ", random_.Pick(PUB_TYPES));
  AppendLine(out, "DA  - ",
             "199" + Number(static_cast<std::uint64_t>(random_.Between(10000, 91231))));
  AppendLine(out, "DP  - ", "199" + Number(static_cast<std::uint64_t>(random_.Between(0, 9))));
  AppendLine(out, "IS  - ",
             Number(static_cast<std::uint64_t>(random_.Between(1000, 9999))) + "-" +
                 Number(static_cast<std::uint64_t>(random_.Between(1000, 9999))));
  AppendLine(out, "TA  - ", random_.Pick(JOURNALS));
  AppendLine(out, "PG  - ",
             Number(static_cast<std::uint64_t>(random_.Between(1, 999))) + "-" +
                 Number(static_cast<std::uint64_t>(random_.Between(1, 99))));
  AppendLine(out, "SB  - ", "IM");
  AppendWrapped(out, "AB  - ", Prose(random_.Between(1200, 1800)), 6, false);
  AppendWrapped(out, "AD  - ", Address(), 6, false);
  if (random_.Chance(5)) AppendLine(out, "CM  - ", "Comment in: " + SourceLine(false));
  AppendLine(out, "SO  - ", SourceLine(false));
}

void CorpusGenerator::AppendGratefulMed(std::string& out) {
  AppendLine(out, "UI  - ", Number(serial_ + 96000000u));
  std::string authors;
  const int count = random_.Between(3, 12);
  for (int i = 0; i < count; ++i) {
    if (i > 0) authors += '/';
    authors += AuthorName();
  }
  AppendWrapped(out, "AU  - ", authors, 6, false);
  AppendWrapped(out, "TI  - ", Title(), 6, false);
  AppendLine(out, "LA  - ", "Eng");
  const int headings = random_.Between(5, 18);
  for (int i = 0; i < headings; ++i) {
    std::string heading(random_.Pick(HEADINGS));
    const int subs = random_.Between(0, 2);
    for (int s = 0; s < subs; ++s)
      heading.append(random_.Chance(30) ? "/*" : "/").append(random_.Pick(SUBHEADINGS));
    AppendLine(out, "MH  - ", heading);
  }
  if (random_.Chance(97)) AppendLine(out, "PT  - ", random_.Pick(CAPITAL_PUB_TYPES));
  AppendWrapped(out, "AB  - ", Prose(random_.Between(900, 1600)), 6, false);
  AppendWrapped(out, "AD  - ", Address(), 6, false);
  AppendLine(out, "SO  - ", SourceLine(false));
}

void CorpusGenerator::AppendHealthGate(std::string& out) {
  AppendWrapped(out, "TI  - ", Title(), 6, false);
  std::string authors;
  const int count = random_.Between(2, 10);
  for (int i = 0; i < count; ++i) {
    if (i > 0) authors += "; ";
    authors += AuthorName();
  }
  AppendWrapped(out, "AU  - ", authors, 6, false);
  AppendLine(out, "SO  - ", SourceLine(true));
  const int headings = random_.Between(5, 18);
  for (int i = 0; i < headings; ++i) {
    const std::string_view tag = i < 2 ? "MJ  - " : (random_.Chance(50) ? "MH  - " : "MN  - ");
    std::string heading(random_.Pick(HEADINGS));
    if (random_.Chance(30)) heading = "*" + heading;
    const int subs = random_.Between(0, 3);
    for (int s = 0; s < subs; ++s)
      heading.append(s == 0 ? "|" : "/").append(random_.Pick(SUBHEADING_CODES));
    AppendLine(out, tag, heading);
  }
  AppendLine(out, "RN  - ", random_.Pick(SUBSTANCES));
  if (random_.Chance(97)) AppendLine(out, "PT  - ", random_.Pick(CAPITAL_PUB_TYPES));
  AppendLine(out, "RF  - ", Number(static_cast<std::uint64_t>(random_.Between(5, 120))));
  AppendWrapped(out, "AD  - ", Address(), 6, false);
  AppendWrapped(out, "AB  - ", Prose(random_.Between(900, 1600)), 6, false);
  AppendLine(out, "PMID- ", Number(serial_));
}

void CorpusGenerator::AppendKnowFinder(std::string& out) {
  // The reader joins these continuation lines with nothing between, so a
  // broken line keeps the blank at its end.
  AppendWrapped(out, "TI  - ", Title(), 6, true);
  std::string authors;
  const int count = random_.Between(2, 10);
  for (int i = 0; i < count; ++i) {
    if (i > 0) authors += "; ";
    authors += AuthorName();
  }
  AppendWrapped(out, "AU  - ", authors, 6, true);
  AppendLine(out, "SO  - ", SourceLine(false));
  for (std::string_view tag : {"MJ  - ", "MN  - "}) {
    std::string list;
    const int entries = random_.Between(2, 8);
    for (int i = 0; i < entries; ++i) {
      if (i > 0) list += "; ";
      list += random_.Pick(HEADINGS);
      const int subs = random_.Between(0, 2);
      for (int s = 0; s < subs; ++s)
        list.append(" [").append(random_.Pick(SUBHEADINGS)).append("]");
    }
    AppendWrapped(out, tag, list, 6, true);
  }
  if (random_.Chance(40))
    AppendLine(out, "MT  - ", std::string(random_.Pick(HEADINGS)) + " [drug effects]");
  AppendLine(out, "RN  - ",
             std::string(random_.Pick(SUBSTANCES)) + "; " + std::string(random_.Pick(SUBSTANCES)));
  if (random_.Chance(97)) {
    std::string types(random_.Pick(CAPITAL_PUB_TYPES));
    if (random_.Chance(30)) types.append(", ").append(random_.Pick(CAPITAL_PUB_TYPES));
    AppendLine(out, "PT  - ", types);
  }
  AppendLine(out, "LA  - ", random_.Pick(LANGUAGE_NAMES));
  AppendWrapped(out, "AD  - ", Address(), 6, true);
  AppendWrapped(out, "AB  - ", Prose(random_.Between(900, 1600)), 6, true);
}

void CorpusGenerator::AppendBioMedNet(std::string& out) {
  AppendLine(out, "TY  - ", "JOUR");
  const int count = random_.Between(2, 10);
  for (int i = 0; i < count; ++i) {
    std::string name(random_.Pick(SURNAMES));
    name += ',';
    const int initials = random_.Between(1, 3);
    for (int k = 0; k < initials; ++k) {
      name += static_cast<char>('A' + random_.Between(0, 25));
      name += '.';
    }
    AppendLine(out, "AU  - ", name);
  }
  AppendWrapped(out, "TI  - ", Title(), 3, true);
  AppendLine(out, "PY  - ", Number(static_cast<std::uint64_t>(random_.Between(1975, 1999))));
  AppendLine(out, "JO  - ", random_.Pick(JOURNALS));
  AppendLine(out, "VL  - ", Number(static_cast<std::uint64_t>(random_.Between(1, 400))));
  if (random_.Chance(80))
    AppendLine(out, "IS  - ", Number(static_cast<std::uint64_t>(random_.Between(1, 24))));
  if (random_.Chance(97))
    AppendLine(out, "SP  - ", Number(static_cast<std::uint64_t>(random_.Between(1, 2400))));
  AppendLine(out, "EP  - ", Number(static_cast<std::uint64_t>(random_.Between(1, 99))));
  const int keywords = random_.Between(3, 12);
  for (int i = 0; i < keywords; ++i) AppendLine(out, "KW  - ", random_.Pick(HEADINGS));
  AppendWrapped(out, "AB  - ", "Address: " + Address(), 3, true);
  AppendLine(out, "AB  - ", "Type: Article");
  AppendLine(out, "AB  - ", std::string("Language: ") + std::string(random_.Pick(LANGUAGE_NAMES)));
  AppendWrapped(out, "AB  - ", Prose(random_.Between(900, 1600)), 3, true);
  if (random_.Chance(20)) AppendLine(out, "UR  - ", "http://example.org/ref/" + Number(serial_));
  AppendLine(out, "ER  - ", "");
}

}  // namespace tagwise::bench
