// Tests of the component text format: values, error recovery, block search.
#include "skin/QVCompText.h"

#include <gtest/gtest.h>

namespace {
// A short dump of a property value: "int 5", "str 'ab'", "set [a,b]", "coll[2]".
std::string Dump(const TCompValue &v) {
  using K = TCompValue::TKind;
  switch (v.Kind) {
  case K::Integer:
    return "int " + std::to_string(v.Int);
  case K::Float:
    // std::to_string prints a double with six decimals, so 1.5 becomes "1.500000" and the first
    // four characters give the expected "1.50".
    return "float " + std::to_string(v.Float).substr(0, 4);
  case K::String:
    return "str '" + v.Text + "'";
  case K::Ident:
    return "id " + v.Text;
  case K::Binary:
    // A binary value keeps its decoded bytes in Text, so the hex "0A0B0C" of the binary case
    // counts as three bytes and dumps as "bin 3".
    return "bin " + std::to_string(v.Text.size());
  case K::Set: {
    std::string s = "set [";
    for (std::size_t i = 0; i < v.Set.size(); ++i)
      s += (i ? "," : "") + v.Set[i];
    return s + "]";
  }
  case K::Collection:
    return "coll[" + std::to_string(v.Items.size()) + "]";
  case K::List:
    return "list[" + std::to_string(v.List.size()) + "]";
  }
  // Reached only when Kind holds a value outside the enumerators handled above.
  return "?";
}
} // namespace

// Each case puts one property line inside a minimal object, so a good parse yields exactly one
// property named A, and no errors.
TEST(QVCompText, Values) {
  struct Case {
    const char *name;
    const char *line;
    const char *dump;
  };
  const Case cases[] = {
      {"integer", "A = 12", "int 12"},
      {"negative", "A = -3", "int -3"},
      {"hexadecimal", "A = $1F", "int 31"},
      {"float", "A = 1.5", "float 1.50"},
      {"text", "A = 'it''s'", "str 'it's'"},
      {"character codes", "A = 'a'#13#10'b'", "str 'a\r\nb'"},
      {"continued text", "A = 'ab' +\r\n    'cd'", "str 'abcd'"},
      {"identifier", "A = cstOn", "id cstOn"},
      {"set", "A = [fsBold, fsItalic]", "set [fsBold,fsItalic]"},
      {"empty set", "A = []", "set []"},
      {"binary", "A = {\r\n    0A0B0C}", "bin 3"},
      {"list", "A = (\r\n    'x'\r\n    'y')", "list[2]"},
      {"collection", "A = <\r\n    item\r\n      B = 1\r\n    end\r\n    item\r\n    end>",
       "coll[2]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    // The line is indented by two spaces and every line ends in CRLF, as in a stored form.
    const TCompObject o =
        ParseComponentText(std::string("object X: TThing\r\n  ") + c.line + "\r\nend\r\n", &errors);
    // Streaming the first error makes a failing case show the parser's own message.
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(o.Props.size(), 1u);
    EXPECT_EQ(o.Props[0].Name, "A");
    EXPECT_EQ(Dump(o.Props[0].Value), c.dump);
  }
}

TEST(QVCompText, HeaderAndNesting) {
  const TCompObject o = ParseComponentText("object Map1: TQVSkinMap\r\n"
                                           "  Skin.idxOver = 2\r\n"
                                           "  object Child: TPanel\r\n"
                                           "    Left = 1\r\n"
                                           "  end\r\n"
                                           "end\r\n");
  EXPECT_EQ(o.Name, "Map1");
  EXPECT_EQ(o.ClassName, "TQVSkinMap");
  ASSERT_EQ(o.Props.size(), 1u);
  // A dotted property name stays whole as one name rather than becoming a nested object.
  EXPECT_EQ(o.Props[0].Name, "Skin.idxOver");
  // A nested object goes into Children, not Props, which is why Props still holds a single entry.
  ASSERT_EQ(o.Children.size(), 1u);
  EXPECT_EQ(o.Children[0].Name, "Child");
  // A missing object header, or empty input, throws, while broken properties are only collected
  // into the error list.
  EXPECT_THROW(ParseComponentText("Left = 1\r\nend"), EQVCompTextError);
  EXPECT_THROW(ParseComponentText(""), EQVCompTextError);
}

// B to G are each broken in a different way. Each broken property is dropped whole and gives one
// error in source order, so only A and H survive and five errors are reported.
TEST(QVCompText, BrokenPropertiesAreSkippedAndReadingGoesOn) {
  std::vector<std::string> errors;
  const TCompObject o = ParseComponentText("object X: TThing\r\n"
                                           "  A = 1\r\n"
                                           "  B = 'unterminated\r\n"
                                           "  C = <\r\n"
                                           "    item\r\n"
                                           "      D = @@\r\n"
                                           "    end>\r\n"
                                           "  E = [a b]\r\n"
                                           "  F 7\r\n"
                                           "  G = 99999999999999999999999\r\n"
                                           "  H = 2\r\n"
                                           "end\r\n",
                                           &errors);
  std::string names;
  for (const TCompProp &p : o.Props)
    names += p.Name;
  EXPECT_EQ(names, "AH");
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0].rfind("line 3:", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("line 6:", 0), 0u) << errors[1];
  // The fourth error belongs to "F 7", a property with no equals sign.
  EXPECT_NE(errors[3].find("expected \"=\""), std::string::npos) << errors[3];
}

TEST(QVCompText, MissingEndAndDeepNestingStayBounded) {
  std::vector<std::string> errors;
  // Without the closing end the properties read so far are kept, and one error is added.
  const TCompObject o = ParseComponentText("object X: T\r\n  A = 1\r\n", &errors);
  EXPECT_EQ(o.Props.size(), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("missing \"end\""), std::string::npos);
  // Thousands of nested lists: an error, not a stack overflow.
  std::string deep = "object X: T\r\n  A = " + std::string(5000, '(') + "\r\nend\r\n";
  errors.clear();
  // The five thousand opening brackets must produce collected errors and no exception.
  EXPECT_NO_THROW(ParseComponentText(deep, &errors));
  EXPECT_FALSE(errors.empty());
}

// Only an unindented object line opens a block, and name and class match in any letter case. The
// block runs to the unindented end, so the nested "end>" does not close it. Each line gets CRLF,
// including the last. The first match wins, so the later exact-case block is never returned.
TEST(QVCompText, FindBlock) {
  const std::vector<std::string> lines = {
      " object Map1: TQVSkinMap", // indented: opens nothing
      "  end",
      "object map1: tqvskinmap", // any letter case opens
      "  Areas = <",
      "    item",
      "    end>",
      "end",
      "object Map1: TQVSkinMap",
      "end",
  };
  EXPECT_EQ(FindComponentBlock(lines, "Map1", "TQVSkinMap"),
            "object map1: tqvskinmap\r\n  Areas = <\r\n    item\r\n    end>\r\nend\r\n");
  // An unknown name gives an empty string, and so does a known name under another class.
  EXPECT_EQ(FindComponentBlock(lines, "Map2", "TQVSkinMap"), "");
  EXPECT_EQ(FindComponentBlock(lines, "Map1", "TOther"), "");
}

// A header named default in any case is renamed only when its class matches. Other lines keep
// their index and text.
TEST(QVCompText, DefaultBlocks) {
  const std::vector<std::string> lines = {"object default: TQVSkinMap", "  A = 1", "end",
                                          "object Default: TOther", "end"};
  const auto replaced = ReplaceDefaultBlocks(lines, "RemMap3", "TQVSkinMap");
  EXPECT_EQ(replaced[0], "object RemMap3: TQVSkinMap");
  EXPECT_EQ(replaced[3], "object Default: TOther");
  // After the rename the block is found under its new name, with its body unchanged.
  EXPECT_EQ(FindComponentBlock(replaced, "RemMap3", "TQVSkinMap"),
            "object RemMap3: TQVSkinMap\r\n  A = 1\r\nend\r\n");
}
