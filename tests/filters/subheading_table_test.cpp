#include "filters/subheading_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tagwise {
namespace {

TEST(ExpandSubheadingTest, Codes) {
  const struct {
    const char* code;
    const char* text;  // empty: not in the table
  } cases[] = {
      {"DI", " [Diagnosis]"},
      {"di", ""},
      {"Di", ""},
      {"TH", " [Therapy]"},
      {"THERAPY", " [Therapy]"},
      {"PH", " [Physiology]"},
      {"PP", " [Physiopathology]"},
      {"PD", " [Pharmacology]"},
      {"PK", " [Pharmacokinetics]"},
      {"D", ""},
      {"", ""},
      {" DI", ""},
      {"ZZ", ""},
      {"AA", " [Analogs & Derivatives]"},
      {"VI", " [Virology]"},
      {"D1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string text = "KW  - Heart";
    const std::string expected = std::string("KW  - Heart") + c.text;
    EXPECT_EQ(*c.text ? 1 : 0, ExpandSubheading(text, c.code));
    EXPECT_EQ(expected, text);
  }
}

TEST(ExpandSubheadingTest, AppendsEachTime) {
  std::string text;
  EXPECT_EQ(1, ExpandSubheading(text, "DI"));
  EXPECT_EQ(1, ExpandSubheading(text, "DI"));
  EXPECT_EQ(" [Diagnosis] [Diagnosis]", text);
}

// The whole table, as the codes' full names read.
TEST(SubheadingTableTest, AllCodesAndTexts) {
  const char* expected =
      "AA [Analogs & Derivatives]|AB [Abnormalities]|AD [Administration & Dosage]|"
      "AE [Adverse Effects]|AG [Agonists]|AH [Anatomy & Histology]|"
      "AI [Antagonists & Inhibitors]|AN [Analysis]|BI [Biosynthesis]|BL [Blood]|"
      "BS [Blood Supply]|CF [Cerebrospinal Fluid]|CH [Chemistry]|CI [Chemically Induced]|"
      "CL [Classification]|CN [Congenital]|CO [Complications]|CS [Chemical Synthesis]|"
      "CT [Contraindications]|CY [Cytology]|DE [Drug Effects]|DF [Deficiency]|"
      "DH [Diet Therapy]|DI [Diagnosis]|DT [Drug Therapy]|DU [Diagnostic Use]|"
      "EC [Economics]|ED [Education]|EH [Ethnology]|EM [Embryology]|EN [Enzymology]|"
      "EP [Epidemiology]|ET [Etiology]|GD [Growth & Development]|GE [Genetics]|"
      "HI [History]|IM [Immunology]|IN [Injuries]|IP [Isolation & Purification]|"
      "IR [Innervation]|IS [Instrumentation]|LJ [Legislation & Jurisprudence]|"
      "MA [Manpower]|ME [Metabolism]|MI [Microbiology]|MO [Mortality]|MT [Methods]|"
      "NU [Nursing]|OG [Organization & Administration]|PA [Pathology]|"
      "PC [Prevention & Control]|PD [Pharmacology]|PH [Physiology]|PK [Pharmacokinetics]|"
      "PO [Poisoning]|PP [Physiopathology]|PS [Parasitology]|PX [Psychology]|"
      "PY [Pathogenicity]|RA [Radiography]|RE [Radiation Effects]|RH [Rehabilitation]|"
      "RI [Radionuclide Imaging]|RT [Radiotherapy]|SC [Secondary]|"
      "SD [Supply & Distribution]|SE [Secretion]|SN [Statistics & Numerical Data]|"
      "ST [Standards]|SU [Surgery]|TD [Trends]|TH [Therapy]|TM [Transmission]|"
      "TO [Toxicity]|TR [Transplantation]|TU [Therapeutic Use]|UL [Ultrastructure]|"
      "UR [Urine]|US [Ultrasonography]|UT [Utilization]|VE [Veterinary]|VI [Virology]|";
  std::string table;
  std::set<std::string_view> codes;
  for (const Subheading& row : SubheadingTable) {
    table.append(row.code).append(row.text).append("|");
    codes.insert(row.code);
    // Every row is found by its own code.
    EXPECT_EQ(row.text, LookUpSubheading(row.code)) << row.code;
  }
  EXPECT_EQ(82u, SubheadingTable.size());
  EXPECT_EQ(82u, codes.size());
  EXPECT_EQ(expected, table);
}

}  // namespace
}  // namespace tagwise
