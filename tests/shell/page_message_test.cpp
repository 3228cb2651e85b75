#include "shell/core/page_message.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "shell/core/app_core.h"

namespace kiosque {
namespace {

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(DecodePageMessage, ReadsTheRequestsOwnFields) {
  std::optional<PageRequest> request = decode_page_message(
      R"( { "payload" : {"a": [1, 2.5e-3, "x", null, true, false]} , "cmd":"plugin:window|set_title",)"
      R"("invokeKey":"field","options":{"other":[1],"headers":{"Kiosque-Invoke-Key":"header","n":1,"A":"b"}},)"
      R"("callback":7} )");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, "plugin:window|set_title");
  EXPECT_EQ(request->invokeKey, "field");
  EXPECT_EQ(request->headers.text, R"({"Kiosque-Invoke-Key":"header","n":1,"A":"b"})");
  EXPECT_EQ(request->headers.find("kiosque-invoke-key"), "header");
  EXPECT_EQ(request->headers.find("a"), "b");
  EXPECT_EQ(request->headers.find("n"), std::nullopt);
  EXPECT_EQ(request->payload.text, R"({"a": [1, 2.5e-3, "x", null, true, false]})");
  EXPECT_EQ(request->payload.depth, 2u);
  EXPECT_EQ(request->payload.value(), nlohmann::json::parse(request->payload.text));
}

TEST(DecodePageMessage, TextsAsThePageWroteThem) {
  struct Row {
    const char* escaped;
    std::string decoded;
  };
  const Row rows[] = {
      {R"(plain)", "plain"},
      {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
      {R"(\u00e9\u00E9é)", "\xc3\xa9\xc3\xa9\xc3\xa9"},
      {R"(\u0000)", std::string("\0", 1)},
      {R"(\ud83d\ude00)", "\xf0\x9f\x98\x80"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      // A surrogate without its other half stands for no character.
      {R"(\ud800x)", "\xef\xbf\xbdx"},
      {R"(\udc00)", "\xef\xbf\xbd"},
      {R"(\ud800\u0041)", "\xef\xbf\xbd" "A"},
      {R"(\ud800\ud800\udc00)", "\xef\xbf\xbd\xf0\x90\x80\x80"},
  };
  for (const Row& row : rows) {
    std::optional<PageRequest> request = decode_page_message(std::string(R"({"cmd":")") + row.escaped + "\"}");
    ASSERT_TRUE(request) << row.escaped;
    EXPECT_EQ(request->command, row.decoded) << row.escaped;
  }
}

// Of a field given twice the last counts, as in the page's JSON.parse; a
// field of the wrong type counts as none.
TEST(DecodePageMessage, RepeatedFieldsAndWrongTypes) {
  auto decoded = [](const std::string& text) {
    std::optional<PageRequest> request = decode_page_message(text);
    EXPECT_TRUE(request) << text;
    return request.value_or(PageRequest{});
  };
  EXPECT_EQ(decoded(R"({"cmd":"a","cmd":"b"})").command, "b");
  EXPECT_EQ(decoded(R"({"cmd":"a","invokeKey":"k","invokeKey":1})").invokeKey, std::nullopt);
  EXPECT_EQ(decoded(R"({"cmd":"a","options":{"headers":{"x":"1"},"headers":{"y":"2"}}})").headers.text,
            R"({"y":"2"})");
  EXPECT_EQ(decoded(R"({"cmd":"a","options":{"headers":{"x":"1"}},"options":{}})").headers.text, "");
  EXPECT_EQ(decoded(R"({"cmd":"a","options":{"headers":{"x":"1"},"headers":[]}})").headers.text, "");
  EXPECT_EQ(decoded(R"({"cmd":"a","options":"headers"})").headers.text, "");
  EXPECT_EQ(decoded(R"({"cmd":"a","payload":1,"payload":[[]]})").payload.text, "[[]]");
}

// A header is looked up in the text as the page's JSON.parse reads it, in any
// case; of several spellings of one name, the first in byte order counts.
TEST(PageHeaders, LookUpAsThePageWroteThem) {
  struct Row {
    std::string headers;
    std::optional<std::string> found;
  };
  const Row rows[] = {
      {R"({"Kiosque-Channel-Id":"7"})", "7"},
      {R"({ "kiosque-channel-id" : "7" , "other":"8"})", "7"},
      {R"({"\u004biosque-Channel-I\u0064":"7"})", "7"},
      {R"({"Kiosque-Channel-Id":"\u0037\n"})", "7\n"},
      {R"({"Kiosque-Channel-Id":"1","Kiosque-Channel-Id":"2"})", "2"},
      {R"({"Kiosque-Channel-Id":"1","Kiosque-Channel-Id":2})", std::nullopt},
      {R"({"Kiosque-Channel-Id":1,"Kiosque-Channel-Id":"2"})", "2"},
      {R"({"Kiosque-Channel-Id":{"Kiosque-Channel-Id":"1"}})", std::nullopt},
      {R"({"other":{"Kiosque-Channel-Id":"1"},"x":["Kiosque-Channel-Id","1"]})", std::nullopt},
      {R"({"kiosque-channel-id":"lower","KIOSQUE-CHANNEL-ID":"upper","Kiosque-Channel-Id":"first"})", "upper"},
      {R"({"KIOSQUE-CHANNEL-ID":[],"kiosque-channel-id":"lower"})", "lower"},
      {R"({"Kiosque-Channel-Id ":"1","Kiosque-Channel-I":"2","Kiosque-Channel-Id\u0000":"3"})", std::nullopt},
      {"{}", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(PageHeaders{row.headers}.find("Kiosque-Channel-Id"), row.found) << row.headers;
}

TEST(DecodePageMessage, WhatIsNoRequest) {
  const std::string rows[] = {
      "",
      "   ",
      "[]",
      R"("cmd")",
      "{}",
      R"({"cmd":1})",
      R"({"cmd":"a","cmd":null})",
      R"({"cmd":"a"} x)",
      R"({"cmd":"a"}{})",
      R"({"cmd":"a",})",
      R"({"cmd":"a")",
      R"({"cmd":"a)",
      R"({"cmd":"a\x"})",
      R"({"cmd":"a\u12"})",
      R"({"cmd":"a\u12G4"})",
      "{\"cmd\":\"a\tb\"}",  // a control character in a string
      "{\"cmd\":\"\xff\"}",
      "{\"cmd\":\"\xc3\"}",
      "{\"cmd\":\"\xc0\x80\"}",          // an overlong form
      "{\"cmd\":\"\xed\xa0\x80\"}",      // a surrogate in UTF-8
      "{\"cmd\":\"\xf4\x90\x80\x80\"}",  // above U+10FFFF
      R"({"cmd":"a","payload":[1,]})",
      R"({"cmd":"a","payload":[1}})",
      R"({"cmd":"a","payload":{"k"}})",
      R"({"cmd":"a","payload":{1:2}})",
      R"({"cmd":"a","payload":01})",
      R"({"cmd":"a","payload":1.})",
      R"({"cmd":"a","payload":-})",
      R"({"cmd":"a","payload":1e})",
      R"({"cmd":"a","payload":tru})",
      R"({"cmd":"a","payload":NaN})",
      R"({"cmd":"a","payload":"\ud800"x})",
      "{\"cmd\":\"a\",\"payload\":\"\xff\"}",
      R"({"cmd":"a","payload":)" + std::string(100000, '['),
      R"({"cmd":"a","payload":)" + std::string(100000, '[') + std::string(99999, ']') + "}",
      std::string(R"({"cmd":"a"})") + '\0',
  };
  for (const std::string& text : rows) EXPECT_FALSE(decode_page_message(text)) << text.substr(0, 60);
}

TEST(PagePayload, ValueWithinBounds) {
  auto payload = [](const std::string& text) {
    std::string message = R"({"cmd":"a","payload":)" + text + "}";
    return decode_page_message(message).value().payload.value();
  };
  EXPECT_EQ(decode_page_message(R"({"cmd":"a"})")->payload.value(), nlohmann::json::object());
  EXPECT_EQ(payload(R"({"a":"b","a":"c"})"), (nlohmann::json{{"a", "c"}}));
  EXPECT_EQ(payload(nested(PagePayload::kMaxDepth)), nlohmann::json::parse(nested(PagePayload::kMaxDepth)));
  EXPECT_EQ(payload(nested(PagePayload::kMaxDepth + 1)), std::nullopt);
  EXPECT_EQ(payload('"' + std::string(PagePayload::kMaxBytes, 'x') + '"'), std::nullopt);
  // Readable JSON that the library does not take.
  EXPECT_EQ(payload(R"(["\ud800"])"), std::nullopt);
  EXPECT_EQ(payload("1e999"), std::nullopt);
}

class HandlePageMessage : public ::testing::Test {
 protected:
  HandlePageMessage() {
    orvelane::ApplicationContext context;
    context.permissionAuthority = orvelane::build_permission_authority();
    app_ = make_app_core(Builder::with_defaults(), std::move(context));
    build_plugins_and_states(*app_);
  }

  // The answer's text, or "<no reply>"; `notice` gets what went to standard error.
  std::string answer(const std::string& text, std::string& notice) {
    ::testing::internal::CaptureStderr();
    std::optional<Reply> reply =
        handle_page_message(*app_, text, {"https://scolaire.orvelane.fr/tarvin/", "main", "main"});
    notice = ::testing::internal::GetCapturedStderr();
    if (!reply) return "<no reply>";
    return reply->ok ? "<resolved>" : reply->value.get<std::string>();
  }

  std::string key() const { return app_->invokeKey.text; }
  std::string with_key() const { return R"("options":{"headers":{"Kiosque-Invoke-Key":")" + key() + R"("}})"; }

  std::unique_ptr<AppCore> app_;
};

TEST_F(HandlePageMessage, TheRightKeyGetsItsRefusalWhateverThePayload) {
  const std::string payloads[] = {
      "{}",
      nested(200000),
      R"("\ud800")",
      "1e999999",
      R"({"k":1,"k":2})",
      '"' + std::string(PagePayload::kMaxBytes + 1, 'x') + '"',
  };
  for (const std::string& payload : payloads) {
    std::string notice;
    // The key after the payload, and before it.
    EXPECT_EQ(answer(R"({"cmd":"deep","payload":)" + payload + "," + with_key() + "}", notice),
              "Command deep not allowed by ACL");
    EXPECT_EQ(answer(R"({"cmd":"deep",)" + with_key() + R"(,"payload":)" + payload + "}", notice),
              "Command deep not allowed by ACL");
    EXPECT_EQ(notice, "");
  }
  std::string notice;
  EXPECT_EQ(answer(R"({"cmd":"\ud800x","invokeKey":")" + key() + R"("})", notice),
            "Command \xef\xbf\xbdx not allowed by ACL");
  EXPECT_EQ(answer(R"({"cmd":"a\u0000b","invokeKey":")" + key() + R"("})", notice),
            std::string("Command a\0b not allowed by ACL", 30));
}

TEST_F(HandlePageMessage, AnythingElseGetsNoReplyAndOneNotice) {
  const std::string rows[] = {
      R"({"cmd":"deep","callback":1,"error":2,"payload":)" + nested(200000) + "}",
      R"({"cmd":"a","invokeKey":"wrong"})",
      R"({"cmd":"a","invokeKey":")" + key() + R"(","invokeKey":"wrong"})",
      R"({"cmd":"a","options":{"headers":{"Kiosque-Invoke-Key":")" + key() + R"("}},"options":{}})",
      R"({"cmd":1,"invokeKey":")" + key() + R"("})",
      R"({"cmd":"a","invokeKey":")" + key() + R"("} trailing)",
      R"({"cmd":"a","invokeKey":")" + key() + R"(","payload":[})",
      R"({"cmd":"a","invokeKey":")" + key() + R"(","payload":)" + std::string(200000, '['),
      "",
      "\xff",
  };
  for (const std::string& text : rows) {
    std::string notice;
    EXPECT_EQ(answer(text, notice), "<no reply>") << text.substr(0, 80);
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
    EXPECT_THAT(notice, ::testing::Not(::testing::HasSubstr(key())));
  }
}

}  // namespace
}  // namespace kiosque
