/*
 * Tests the Json functions on literal texts: strict parsing, the writer's variants, and the two
 * ways of reading texts out of an object. The central check compares testi() with a reference
 * built from leggi(), since testi() has a quick reader of its own that must not change the answer.
 */
#include "core/base/json.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Json, ParsesStrictlyAndNeverThrows) {
    EXPECT_EQ(Json::leggi(R"({"b":1,"a":"x/y"})")->at("a"), "x/y");
    // One case for each kind of refusal: empty, cut short, followed by a comment, invalid UTF-8,
    // trailing comma.
    for (const char* sbagliato : {"", "{", "{\"a\":1} // commento", "{\"a\":\"\xFF\"}", "[1,]"})
        EXPECT_FALSE(Json::leggi(sbagliato).has_value()) << sbagliato;
}

// 200000 nested arrays would exhaust the stack if parsing recursed once per level; destroying the
// tree at the end of the test is exercised too.
TEST(Json, SurvivesDeepNesting) {
    std::string profondo(200000, '[');
    profondo += std::string(200000, ']');
    auto valore = Json::leggi(profondo);
    EXPECT_TRUE(valore.has_value());
}

TEST(Json, WritesEveryVariant) {
    // Pairs that begin with a text make an object, while {1, 2} stays an array. The names are
    // given out of order to show the sorting.
    Json::Valore v = {{"z", "a/b"}, {"a", {1, 2}}, {"m", "è"}};
    EXPECT_EQ(Json::scrivi(v), R"({"a":[1,2],"m":"è","z":"a/b"})");
    EXPECT_EQ(Json::scrivi(v, {.barreEscape = true}), R"({"a":[1,2],"m":"è","z":"a\/b"})");
    EXPECT_EQ(Json::scrivi(Json::Valore::object({{"k", 1}}), {.bello = true, .accapoFinale = true}),
              "{\n  \"k\": 1\n}\n");
    EXPECT_EQ(Json::scrivi(Json::Valore("a\xFFz")), "\"a\xEF\xBF\xBDz\"");  // replaced, no throw
}

TEST(Json, ReadsAnObjectOfTextsAsTheTreeDoes) {
    // What the tree gives: the members when every value is a text.
    auto dallAlbero =
        [](std::string_view testo) -> std::optional<std::map<std::string, std::string>> {
        std::optional<Json::Valore> json = Json::leggi(testo);
        if (!json || !json->is_object()) return std::nullopt;
        try {
            // Throws type_error when a member is not a text, which stands for "nothing" here.
            return json->get<std::map<std::string, std::string>>();
        } catch (const Json::Valore::type_error&) {
            return std::nullopt;
        }
    };
    // Mixes texts the quick reader takes with ones it leaves to leggi(). In {"a":1,"a":"y"} it
    // stops at the 1, yet the answer is a="y", because the tree keeps the last value. The case
    // with a NUL byte gives its length, 10, or the text would end at that byte.
    const std::string casi[] = {
        "{}",
        " \t\r\n{ } \n",
        R"({"/a": "/b", "/c":"/d"})",
        R"({"a":"x","a":"y"})",
        R"({"a":1,"a":"y"})",
        R"({"a":"y","a":1})",
        R"({"a\"\\\/\b\f\n\r\t":"\u00e8\ud83d\ude00"})",
        R"({"\u00e8":"x"})",
        R"({"a\"\\\/\b\f\n\r\t":"x"})",
        "{\"è\":\"€ 😀\"}",
        "\xEF\xBB\xBF{\"a\":\"b\"}",
        R"({"":""})",
        R"({"a":"b",})",
        R"({"a":"b"} x)",
        R"({"a":"b"}{})",
        R"({"a" "b"})",
        R"({"a":"b" "c":"d"})",
        R"({a:"b"})",
        R"({"a":'b'})",
        R"({"a":"\x"})",
        R"({"a":"\ud800"})",
        R"({"a":"b)",
        std::string("{\"a\":\"b\0\"}", 10),
        "{\"a\":\"b\tc\"}",
        "{\"a\":\"\xFF\"}",
        "{\"a\":\"\xC0\xAF\"}",
        R"({"a":["b"]})",
        R"({"a":null})",
        R"(["a","b"])",
        R"("a")",
        "",
        "{",
        "}",
        R"({"a":"b"}})",
        "{\"a\":\"b\"} // c",
    };
    for (const std::string& testo : casi) EXPECT_EQ(Json::testi(testo), dallAlbero(testo)) << testo;
    // Fixed expectations, so that testi() and the reference cannot agree on a shared mistake.
    EXPECT_EQ(Json::testi(R"({"b":"2","a":"1\n"})"),
              (std::map<std::string, std::string>{{"a", "1\n"}, {"b", "2"}}));
    EXPECT_EQ(Json::testi(R"({"a":1})"), std::nullopt);
}

}  // namespace

TEST(Json, ReadsAStringMember) {
    const Json::Valore oggetto = *Json::leggi(R"({"a":"testo","n":3})");
    EXPECT_EQ(Json::testo(oggetto, "a"), "testo");
    EXPECT_EQ(Json::testo(oggetto, "n"), std::nullopt);
    EXPECT_EQ(Json::testo(oggetto, "manca"), std::nullopt);
    EXPECT_EQ(Json::testo(*Json::leggi(R"(["a"])"), "a"), std::nullopt);
}
