// Stored-property defaults of RovanJSON's types, as the types are made with no
// arguments. Each type keeps its defaults in its own default member initialisers.
#include "RovanJSON/JSONFields.hpp"

#include <gtest/gtest.h>

using namespace rovancore;

TEST(Defaults, JSONParseLimitsFieldsAndBuilder) {
    const JSONParseLimits limits;
    EXPECT_EQ(limits.depth, 48);
    EXPECT_EQ(limits.stringBytes, 65'536); // 64 KiB
    EXPECT_EQ(limits.values, 8'000'000);
    const JSONValue object = JSONValue::parse(R"({"b": 1, "a": 2})");
    const JSONFields fields(object, "");
    EXPECT_EQ(fields.unknownKeys(), (std::vector<std::string>{"a", "b"})); // used: none asked for yet
    const JSONObjectBuilder builder;
    EXPECT_TRUE(builder.empty());
    EXPECT_TRUE(builder.fields().empty());
}
