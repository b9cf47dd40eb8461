#include "filters/subheading_table.h"

#include <cstdint>

#include "core/tag_shape.h"

namespace tagwise {

constexpr std::array<Subheading, SUBHEADING_COUNT> SUBHEADINGS = {{
    {"AA", " [Analogs & Derivatives]"},
    {"AB", " [Abnormalities]"},
    {"AD", " [Administration & Dosage]"},
    {"AE", " [Adverse Effects]"},
    {"AG", " [Agonists]"},
    {"AH", " [Anatomy & Histology]"},
    {"AI", " [Antagonists & Inhibitors]"},
    {"AN", " [Analysis]"},
    {"BI", " [Biosynthesis]"},
    {"BL", " [Blood]"},
    {"BS", " [Blood Supply]"},
    {"CF", " [Cerebrospinal Fluid]"},
    {"CH", " [Chemistry]"},
    {"CI", " [Chemically Induced]"},
    {"CL", " [Classification]"},
    {"CN", " [Congenital]"},
    {"CO", " [Complications]"},
    {"CS", " [Chemical Synthesis]"},
    {"CT", " [Contraindications]"},
    {"CY", " [Cytology]"},
    {"DE", " [Drug Effects]"},
    {"DF", " [Deficiency]"},
    {"DH", " [Diet Therapy]"},
    {"DI", " [Diagnosis]"},
    {"DT", " [Drug Therapy]"},
    {"DU", " [Diagnostic Use]"},
    {"EC", " [Economics]"},
    {"ED", " [Education]"},
    {"EH", " [Ethnology]"},
    {"EM", " [Embryology]"},
    {"EN", " [Enzymology]"},
    {"EP", " [Epidemiology]"},
    {"ET", " [Etiology]"},
    {"GD", " [Growth & Development]"},
    {"GE", " [Genetics]"},
    {"HI", " [History]"},
    {"IM", " [Immunology]"},
    {"IN", " [Injuries]"},
    {"IP", " [Isolation & Purification]"},
    {"IR", " [Innervation]"},
    {"IS", " [Instrumentation]"},
    {"LJ", " [Legislation & Jurisprudence]"},
    {"MA", " [Manpower]"},
    {"ME", " [Metabolism]"},
    {"MI", " [Microbiology]"},
    {"MO", " [Mortality]"},
    {"MT", " [Methods]"},
    {"NU", " [Nursing]"},
    {"OG", " [Organization & Administration]"},
    {"PA", " [Pathology]"},
    {"PC", " [Prevention & Control]"},
    {"PD", " [Pharmacology]"},
    {"PH", " [Physiology]"},
    {"PK", " [Pharmacokinetics]"},
    {"PO", " [Poisoning]"},
    {"PP", " [Physiopathology]"},
    {"PS", " [Parasitology]"},
    {"PX", " [Psychology]"},
    {"PY", " [Pathogenicity]"},
    {"RA", " [Radiography]"},
    {"RE", " [Radiation Effects]"},
    {"RH", " [Rehabilitation]"},
    {"RI", " [Radionuclide Imaging]"},
    {"RT", " [Radiotherapy]"},
    {"SC", " [Secondary]"},
    {"SD", " [Supply & Distribution]"},
    {"SE", " [Secretion]"},
    {"SN", " [Statistics & Numerical Data]"},
    {"ST", " [Standards]"},
    {"SU", " [Surgery]"},
    {"TD", " [Trends]"},
    {"TH", " [Therapy]"},
    {"TM", " [Transmission]"},
    {"TO", " [Toxicity]"},
    {"TR", " [Transplantation]"},
    {"TU", " [Therapeutic Use]"},
    {"UL", " [Ultrastructure]"},
    {"UR", " [Urine]"},
    {"US", " [Ultrasonography]"},
    {"UT", " [Utilization]"},
    {"VE", " [Veterinary]"},
    {"VI", " [Virology]"},
}};

const std::array<Subheading, SUBHEADING_COUNT> SubheadingTable = SUBHEADINGS;

namespace {

constexpr int LETTERS = 26;

// For each pair of capital letters, 1 + the table index of its code, or 0.
// Built by the compiler from the table above.
constexpr auto INDEX = [] {
  std::array<std::array<std::uint8_t, LETTERS>, LETTERS> index{};
  for (std::size_t i = 0; i < SUBHEADINGS.size(); ++i) {
    const std::string_view code = SUBHEADINGS[i].code;
    index[static_cast<std::size_t>(code[0] - 'A')][static_cast<std::size_t>(code[1] - 'A')] =
        static_cast<std::uint8_t>(i + 1);
  }
  return index;
}();

}  // namespace

std::string_view LookUpSubheading(std::string_view code) {
  if (code.size() < 2 || !IsCapital(code[0]) || !IsCapital(code[1])) return {};
  const std::uint8_t entry =
      INDEX[static_cast<std::size_t>(code[0] - 'A')][static_cast<std::size_t>(code[1] - 'A')];
  return entry == 0 ? std::string_view{} : SUBHEADINGS[entry - 1u].text;
}

int ExpandSubheading(std::string& text, std::string_view code) {
  const std::string_view expansion = LookUpSubheading(code);
  if (expansion.empty()) return 0;
  text.append(expansion);
  return 1;
}

}  // namespace tagwise
