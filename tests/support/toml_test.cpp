#include "support/toml.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vf {
namespace {

// Dotted keys and inline tables become nested tables, the way Cargo
// manifests write inherited settings.
TEST(Toml, DottedKeysAndInlineTablesNest) {
    auto root = parse_toml(
        "[package]\nname.workspace = true\n\n[dependencies]\nserde = { version = \"1\", features = [\"derive\"] }\n");
    ASSERT_TRUE(root.ok()) << root.error().message();
    const toml::table& t = *root;
    EXPECT_EQ(t["package"]["name"]["workspace"].value<bool>(), true);
    EXPECT_EQ(t["dependencies"]["serde"]["version"].value<std::string>(), "1");
    EXPECT_TRUE(t["dependencies"]["serde"]["features"].is_array());
}

TEST(Toml, ErrorsNameTheirPlace) {
    auto twice = parse_toml("[package]\nname = \"a\"\nname = \"b\"\n");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().message(),
              "Error while parsing key-value pair: cannot redefine existing string 'name' at line 3 column 8");
    auto header = parse_toml("[package\n");
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(header.error().message(), "Error while parsing table header: expected ']', saw '\\n' at line 1 column 9");
}

// The bound is per line: a long manifest with a dotted key on every line is
// read, one line nesting beyond reason is refused.
TEST(Toml, DotsAreBoundedPerLine) {
    std::string many = "[dependencies]\n";
    for (int i = 0; i < 3000; ++i) many += "d" + std::to_string(i) + ".workspace = true\n";
    auto read = parse_toml(many);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ((*read)["dependencies"].as_table()->size(), 3000u);

    std::string deep = "[x";
    for (int i = 0; i < 1025; ++i) deep += ".a";
    deep += "]\n";
    auto refused = parse_toml(deep);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "too many dotted key parts (more than 1024)");

    const std::string dots(5000, '.');
    auto quoted = parse_toml("a = \"" + dots + "\"\nb = '''\n" + dots + "\n" + dots + "'''\n# " + dots + "\n");
    EXPECT_TRUE(quoted.ok()) << quoted.error().message();
}

}  // namespace
}  // namespace vf
