/*
 * Checks how names cross between the host and DOS: which host names stay as they are in upper
 * case, which get an alias, how typed names are cut and checked, how wildcards match and which
 * names mean a device. The tests are tables and single calls on literal names, with no fixture and
 * no order between them. The functions lean on each other: an alias has to pass canonicalDosName
 * unchanged and be no device to deviceNamed, and matchesPattern takes both its sides from
 * paddedName.
 */
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

namespace zebsh::platform {
namespace {

TEST(DosNames, HostNamesThatAreEightDotThreeKeepThem) {
  // The device check looks at the whole part before the dot: "aux.c" fits eight-dot-three yet is
  // refused, while "console.c" merely begins with a device's name and is kept.
  const struct {
    const char* host;
    const char* dos;  // nullptr: the entry goes by its alias
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"A", "A"},
      {"12345678.123", "12345678.123"},
      {"{}!#$.~_", "{}!#$.~_"},
      {"123456789", nullptr},
      {"123456789.12", nullptr},
      {"a.text", nullptr},
      {"a.b.c", nullptr},
      {".profile", nullptr},
      {"name.", nullptr},
      {"with space", nullptr},
      {"a+b", nullptr},
      {"x|y", nullptr},
      {"caf\xc3\xa9", nullptr},
      {"semi;colon", nullptr},
      {"tab\tx", nullptr},
      {"del\x7f", nullptr},
      {"a[1]", nullptr},
      {"aux.c", nullptr},
      {"CON", nullptr},
      {"nul.txt", nullptr},
      {"console.c", "CONSOLE.C"},
  };
  for (const auto& c : cases) {
    const auto name = dosNameOfHostEntry(c.host);
    if (c.dos == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.host;
    } else {
      EXPECT_EQ(name.value_or("<none>"), c.dos) << c.host;
    }
  }
}

// Aliases are part of what users type and scripts keep: they must not change between runs or
// builds, and each must be a name DOS accepts, never a device's.
TEST(DosNames, AliasesAreFixedValidNamesTypedFromTheLastExtension) {
  // Up to four usable characters of the base come first, then "~" and three more. Spaces and bytes
  // outside ASCII drop out: "b\xc3\xa6r.txt" starts with BR, and a name with nothing usable starts
  // at the "~". "OK.TXT" gets an alias too, as shortAlias does not ask whether one is needed.
  const struct {
    const char* host;
    const char* alias;
  } cases[] = {
      {"Long File Name.txt", "LONG~OEE.TXT"},
      {"report.final.txt", "REPO~3ON.TXT"},
      {"README.markdown", "READ~6MO.MAR"},
      {"b\xc3\xa6r.txt", "BR~CQS.TXT"},
      {"OK.TXT", "OK~9CE.TXT"},
      {"aux.c", "AUX~2KE.C"},
      {"con", "CON~BAK"},
      {".profile", "PROF~2N9"},
      {"\xc3\xa6\xc3\xb8\xc3\xa5", "~JQG"},
  };
  for (const auto& c : cases) {
    const std::string alias = shortAlias(c.host);
    EXPECT_EQ(alias, c.alias) << c.host;
    EXPECT_EQ(canonicalDosName(alias, false), alias) << c.host;
    EXPECT_EQ(deviceNamed(alias), DeviceKind::none) << c.host;
  }
  // Here the choice is made: a component that does not fit gets its alias, one that fits is put in
  // upper case.
  EXPECT_EQ(dosNameOfComponent("My Documents"), "MYDO~P63");
  EXPECT_EQ(dosNameOfComponent("sub"), "SUB");
}

TEST(DosNames, TypedNamesAreCutToEightDotThreeAndCheckedForBadCharacters) {
  EXPECT_EQ(canonicalDosName("verylongname.text", false).value_or(""), "VERYLONG.TEX");
  EXPECT_EQ(canonicalDosName("a.", false).value_or(""), "A");
  EXPECT_EQ(canonicalDosName("*.t?t", true).value_or(""), "*.T?T");
  EXPECT_FALSE(canonicalDosName("*.txt", false));
  EXPECT_FALSE(canonicalDosName("a<b", true));
  // Allowing wildcards does not excuse a missing base, be the name empty or just an extension.
  EXPECT_FALSE(canonicalDosName("", true));
  EXPECT_FALSE(canonicalDosName(".x", true));
}

TEST(DosNames, WildcardsMatchAsInDos) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "A", true},       {"*", "A", true},
      {"*", "A.TXT", false},         {"?.TXT", "A.TXT", true}, {"??.TXT", "A.TXT", true},
      {"A*B.TXT", "AXYZ.TXT", true}, {"*.T?", "X.T", true},    {"*.T?", "X.TXT", false},
      {"READ*.*", "REA.TXT", false}, {"*.*", ".", true},       {"*.TXT", "..", false},
  };
  for (const auto& c : cases) {
    // Short fields count as filled with blanks, which "?" matches: "*.T?" takes X.T, but X.TXT has
    // a third letter where the pattern has a blank. A "*" fills the rest of its field, so the B in
    // "A*B.TXT" is not looked at.
    EXPECT_EQ(matchesPattern(paddedName(c.pattern), paddedName(c.name)), c.matches)
        << c.pattern << " " << c.name;
  }
}

TEST(DosNames, DevicesAnyCaseWithColonOrExtension) {
  EXPECT_EQ(deviceNamed("con"), DeviceKind::console);
  EXPECT_EQ(deviceNamed("CON:"), DeviceKind::console);
  EXPECT_EQ(deviceNamed("lpt1"), DeviceKind::printer);
  EXPECT_EQ(deviceNamed("Prn.txt"), DeviceKind::printer);
  EXPECT_EQ(deviceNamed("com1:"), DeviceKind::auxiliary);
  EXPECT_EQ(deviceNamed("nul"), DeviceKind::null);
  EXPECT_EQ(deviceNamed("console"), DeviceKind::none);
  EXPECT_EQ(deviceNamed("lpt2"), DeviceKind::none);
  // An extension and a colon may come together; both are set aside before the comparison.
  EXPECT_EQ(deviceNamed("Com1.dat:"), DeviceKind::auxiliary);
  EXPECT_EQ(deviceNamed("nu"), DeviceKind::none);
  EXPECT_EQ(deviceNamed("nulls"), DeviceKind::none);
  EXPECT_EQ(deviceNamed(""), DeviceKind::none);
  EXPECT_EQ(deviceNamed(":"), DeviceKind::none);
}

}  // namespace
}  // namespace zebsh::platform
