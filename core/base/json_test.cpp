#include "core/base/json.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Json, ParsesStrictlyAndNeverThrows) {
    EXPECT_EQ(Json::leggi(R"({"b":1,"a":"x/y"})")->at("a"), "x/y");
    for (const char* sbagliato : {"", "{", "{\"a\":1} // commento", "{\"a\":\"\xFF\"}", "[1,]"})
        EXPECT_FALSE(Json::leggi(sbagliato).has_value()) << sbagliato;
}

TEST(Json, SurvivesDeepNesting) {
    std::string profondo(200000, '[');
    profondo += std::string(200000, ']');
    auto valore = Json::leggi(profondo);
    EXPECT_TRUE(valore.has_value());
}

TEST(Json, WritesEveryVariant) {
    Json::Valore v = {{"z", "a/b"}, {"a", {1, 2}}, {"m", "è"}};
    EXPECT_EQ(Json::scrivi(v), R"({"a":[1,2],"m":"è","z":"a/b"})");
    EXPECT_EQ(Json::scrivi(v, {.barreEscape = true}), R"({"a":[1,2],"m":"è","z":"a\/b"})");
    EXPECT_EQ(Json::scrivi(Json::Valore::object({{"k", 1}}), {.bello = true, .accapoFinale = true}),
              "{\n  \"k\": 1\n}\n");
    EXPECT_EQ(Json::scrivi(Json::Valore("a\xFFz")), "\"a\xEF\xBF\xBDz\"");  // replaced, no throw
}

}  // namespace

TEST(Json, ReadsAStringMember) {
    const Json::Valore oggetto = *Json::leggi(R"({"a":"testo","n":3})");
    EXPECT_EQ(Json::testo(oggetto, "a"), "testo");
    EXPECT_EQ(Json::testo(oggetto, "n"), std::nullopt);
    EXPECT_EQ(Json::testo(oggetto, "manca"), std::nullopt);
    EXPECT_EQ(Json::testo(*Json::leggi(R"(["a"])"), "a"), std::nullopt);
}
