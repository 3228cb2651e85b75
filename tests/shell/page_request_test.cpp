#include "shell/core/page_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "shell/core/app_core.h"
#include "shell/core/builder.h"
#include "shell/core/channel.h"

namespace kiosque {
namespace {

constexpr const char* kServicePage = "https://scolaire.orvelane.fr/tarvin/";
constexpr const char* kLocalPage = "kiosque://localhost/index.html";

std::unique_ptr<AppCore> make_app(orvelane::PermissionAuthority authority, Builder builder = Builder::with_defaults()) {
  orvelane::ApplicationContext context;
  context.permissionAuthority = std::move(authority);
  auto app = make_app_core(std::move(builder), std::move(context));
  build_plugins_and_states(*app);
  return app;
}

// Headers as a page sends them, in a text that lives as long as the tests.
PageHeaders headers_of(const std::map<std::string, std::string>& headers) {
  static std::deque<std::string> texts;  // references stay valid as it grows
  texts.push_back(nlohmann::json(headers).dump());
  return PageHeaders{texts.back()};
}

PageRequest request(const AppCore& app, std::string command, std::string page,
                    std::map<std::string, std::string> headers = {}) {
  PageRequest result;
  result.command = std::move(command);
  headers.emplace("Kiosque-Invoke-Key", app.invokeKey.text);
  result.headers = headers_of(headers);
  result.pageUrl = std::move(page);
  result.windowLabel = "main";
  result.webviewLabel = "main";
  return result;
}

// The rejection text, or a note of what came instead.
std::string outcome(const std::optional<Reply>& reply) {
  if (!reply) return "<no reply>";
  if (reply->ok) return "<resolved " + reply->value.dump() + ">";
  return reply->value.is_string() ? reply->value.get<std::string>() : "<rejected " + reply->value.dump() + ">";
}

TEST(ClassifyOrigin, LocalAndRemotePages) {
  struct Row {
    std::string address;
    bool local;
  };
  const Row rows[] = {
      {"kiosque://localhost/index.html", true},
      {"kiosque://localhost", true},
      {"KIOSQUE://LocalHost/", true},
      {"kiosque://localhost:8080/x", true},
      {"http://kiosque.localhost/", true},
      {"https://kiosque.localhost/index.html?a=b#c", true},
      {"http://kiosque.localhost:8080/", true},
      {"HTTPS://Kiosque.Localhost/", true},
      {"kiosque://other/", false},
      {"kiosque://kiosque.localhost/", false},
      {"ftp://kiosque.localhost/", false},
      {"ws://kiosque.localhost/", false},
      {"https://scolaire.orvelane.fr/tarvin/", false},
      {"http://127.0.0.1:47844/tarvin/", false},
      {"http://localhost/", false},
      {"http://evil.kiosque.localhost/", false},
      {"http://kiosque.localhost.evil.fr/", false},
      {"http://user@evil.fr/kiosque.localhost", false},
      {"about:blank", false},
      {"file:///tmp/index.html", false},
      {"", false},
      {"not an address", false},
      {std::string("kiosque://localhost\0.evil.fr/", 29), false},
  };
  for (const Row& row : rows) {
    orvelane::RequestOrigin origin = classify_origin(row.address);
    EXPECT_EQ(std::holds_alternative<orvelane::LocalPage>(origin), row.local) << row.address;
    if (!row.local) {
      EXPECT_EQ(std::get<orvelane::RemotePage>(origin).address, row.address);
    }
  }
}

TEST(ClassifyOrigin, WebFormOfEveryServedScheme) {
  const std::string_view served[] = {"kiosque", "extra"};
  auto local = [&](const char* address) {
    return std::holds_alternative<orvelane::LocalPage>(classify_origin(address, served));
  };
  EXPECT_TRUE(local("https://extra.localhost/"));
  EXPECT_TRUE(local("http://extra.localhost:9000/page"));
  EXPECT_TRUE(local("http://kiosque.localhost/"));
  EXPECT_FALSE(local("extra://localhost/"));  // only the web form counts for another scheme
  EXPECT_FALSE(local("https://other.localhost/"));
  // The shell itself serves its local scheme only.
  EXPECT_TRUE(std::holds_alternative<orvelane::RemotePage>(classify_origin("https://extra.localhost/")));
}

TEST(PluginCommand, Parsing) {
  struct Row {
    const char* text;
    std::optional<std::pair<std::string, std::string>> parsed;
  };
  const Row rows[] = {
      {"plugin:window|set_title", std::pair{"window", "set_title"}},
      {"plugin:kiosque-channel|fetch", std::pair{"kiosque-channel", "fetch"}},
      {"plugin:a|b|c", std::pair{"a", "b"}},
      {"plugin:a", std::pair{"a", ""}},
      {"plugin:a|", std::pair{"a", ""}},
      {"plugin:|b", std::pair{"", "b"}},
      {"plugin:", std::pair{"", ""}},
      {"set_title", std::nullopt},
      {"Plugin:a|b", std::nullopt},
      {" plugin:a|b", std::nullopt},
  };
  for (const Row& row : rows) {
    std::optional<PluginCommand> parsed = parse_plugin_command(row.text);
    ASSERT_EQ(parsed.has_value(), row.parsed.has_value()) << row.text;
    if (parsed) {
      EXPECT_EQ(parsed->plugin, row.parsed->first) << row.text;
      EXPECT_EQ(parsed->command, row.parsed->second) << row.text;
    }
  }
}

// Every row of what a page receives in this program, from a service page and
// from the local start page.
TEST(PageRequestOutcome, ProgramTable) {
  auto app = make_app(orvelane::build_permission_authority());
  const std::string fetch = "plugin:kiosque-channel|fetch";
  struct Row {
    std::string command;
    std::map<std::string, std::string> headers;
    std::string remote;
    std::string local;
  };
  const std::vector<Row> rows = {
      {"plugin:window|set_title", {}, "Command plugin:window|set_title not allowed by ACL",
       "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:path|resolve_directory", {}, "Command plugin:path|resolve_directory not allowed by ACL",
       "Command plugin:path|resolve_directory not allowed by ACL"},
      {"plugin:tray|set_tooltip", {}, "Command plugin:tray|set_tooltip not allowed by ACL",
       "Command plugin:tray|set_tooltip not allowed by ACL"},
      {"plugin:nope|anything", {}, "Command plugin:nope|anything not allowed by ACL",
       "Command plugin:nope|anything not allowed by ACL"},
      {"plugin:kiosque-channel|fetch|x", {{"Kiosque-Channel-Id", "1"}},
       "Command plugin:kiosque-channel|fetch|x not allowed by ACL",
       "Command plugin:kiosque-channel|fetch|x not allowed by ACL"},
      {"my_command", {}, "Command my_command not allowed by ACL", "Command my_command not found"},
      {"kiosque_version", {}, "Command kiosque_version not allowed by ACL", "Command kiosque_version not found"},
      {"", {}, "Command  not allowed by ACL", "Command  not found"},
      {fetch, {}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", ""}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", "abc"}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", "-1"}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", "+1"}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", " 1"}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", "1 "}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", "1.0"}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", "4294967296"}}, "missing channel id header", "missing channel id header"},
      {fetch, {{"Kiosque-Channel-Id", "0"}}, "data not found", "data not found"},
      {fetch, {{"Kiosque-Channel-Id", "7"}}, "data not found", "data not found"},
      {fetch, {{"Kiosque-Channel-Id", "4294967295"}}, "data not found", "data not found"},
      {fetch, {{"kiosque-channel-id", "7"}}, "data not found", "data not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + (row.headers.empty() ? "" : row.headers.begin()->second));
    EXPECT_EQ(outcome(handle_page_request(*app, request(*app, row.command, kServicePage, row.headers))), row.remote);
    EXPECT_EQ(outcome(handle_page_request(*app, request(*app, row.command, kLocalPage, row.headers))), row.local);
    EXPECT_EQ(outcome(handle_page_request(*app, request(*app, row.command, "http://kiosque.localhost/", row.headers))),
              row.local);
  }
}

TEST(PageRequestOutcome, WrongKeyGetsNoReplyAndANoticeWithoutKeys) {
  auto app = make_app(orvelane::build_permission_authority());
  const std::string wrong = "0123456789abcdefghij";
  struct Row {
    const char* what;
    std::optional<std::string> header;
    std::optional<std::string> field;
  };
  const Row rows[] = {
      {"no key at all", std::nullopt, std::nullopt},
      {"wrong header", wrong, std::nullopt},
      {"wrong field", std::nullopt, wrong},
      {"wrong header, right field", wrong, app->invokeKey.text},
      {"empty header", "", app->invokeKey.text},
      {"key with a suffix", app->invokeKey.text + "x", std::nullopt},
  };
  for (const Row& row : rows) {
    for (const char* command : {"plugin:kiosque-channel|fetch", "my_command", "plugin:window|set_title"}) {
      PageRequest sent = request(*app, command, kLocalPage);
      sent.headers = row.header ? headers_of({{"Kiosque-Invoke-Key", *row.header}}) : PageHeaders{};
      sent.invokeKey = row.field;
      ::testing::internal::CaptureStderr();
      std::optional<Reply> reply = handle_page_request(*app, sent);
      std::string notice = ::testing::internal::GetCapturedStderr();
      EXPECT_FALSE(reply.has_value()) << row.what;
      EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
      EXPECT_THAT(notice, ::testing::HasSubstr("invoke key"));
      EXPECT_THAT(notice, ::testing::Not(::testing::HasSubstr(app->invokeKey.text)));
      EXPECT_THAT(notice, ::testing::Not(::testing::HasSubstr(wrong)));
    }
  }
}

TEST(PageRequestOutcome, RightKeyByHeaderInAnyCaseOrByField) {
  auto app = make_app(orvelane::build_permission_authority());
  PageRequest by_header = request(*app, "x", kServicePage);
  by_header.headers = headers_of({{"kiosque-invoke-key", app->invokeKey.text}});
  EXPECT_EQ(outcome(handle_page_request(*app, by_header)), "Command x not allowed by ACL");
  PageRequest by_field = by_header;
  by_field.headers = {};
  by_field.invokeKey = app->invokeKey.text;
  EXPECT_EQ(outcome(handle_page_request(*app, by_field)), "Command x not allowed by ACL");
}

// The decision cases that this program's empty tables never reach, with a
// table that grants everything to every page.
TEST(PageRequestOutcome, DecisionCasesWithGrants) {
  auto grant_all = [](bool application_commands_checked) {
    orvelane::ResolvedPermissionTable table;
    for (const char* command : {"plugin:window|set_title", "plugin:nope|x", "plugin:kiosque-channel|other",
                                "plugin:kiosque-channel|fetch", "do_thing", "handled"}) {
      table.allowedCommands[command].push_back(
          {orvelane::RemotePages{orvelane::GlobPattern("*")}, {orvelane::GlobPattern("*")}, {}});
      table.allowedCommands[command].push_back({orvelane::LocalPages{}, {orvelane::GlobPattern("*")}, {}});
    }
    table.applicationCommandsChecked = application_commands_checked;
    return orvelane::assemble_permission_authority({}, std::move(table));
  };
  Builder builder = Builder::with_defaults();
  builder.commandHandler = [](AppCore&, const PageRequest& sent) -> std::optional<Reply> {
    if (sent.command == "handled" || sent.command == "ungranted") return Reply::resolve("done");
    return std::nullopt;
  };
  auto app = make_app(grant_all(false), builder);
  auto checked = make_app(grant_all(true), builder);

  struct Row {
    AppCore* app;
    const char* command;
    const char* page;
    const char* expected;
  };
  const Row rows[] = {
      {app.get(), "plugin:window|set_title", kServicePage, "Command set_title not found"},
      {app.get(), "plugin:nope|x", kServicePage, "plugin nope not found"},
      {app.get(), "plugin:kiosque-channel|other", kServicePage, "Command other not found"},
      {app.get(), "plugin:kiosque-channel|fetch", kServicePage, "missing channel id header"},
      {app.get(), "do_thing", kServicePage, "Command do_thing not found"},
      {app.get(), "handled", kServicePage, "<resolved \"done\">"},
      {app.get(), "ungranted", kServicePage, "Command ungranted not allowed by ACL"},
      // From a local page the handler runs without a grant, unless the flag asks for one.
      {app.get(), "ungranted", kLocalPage, "<resolved \"done\">"},
      {checked.get(), "ungranted", kLocalPage, "Command ungranted not allowed by ACL"},
      {checked.get(), "handled", kLocalPage, "<resolved \"done\">"},
      {checked.get(), "do_thing", kLocalPage, "Command do_thing not found"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(outcome(handle_page_request(*row.app, request(*row.app, row.command, row.page))), row.expected)
        << row.command << " from " << row.page;
  }
}

TEST(ChannelFetch, HandsQueuedDataOnce) {
  auto app = make_app(orvelane::build_permission_authority());
  auto queue = app->states.get<ChannelDataQueue>();
  ASSERT_NE(queue, nullptr);
  (*queue->data)[5] = nlohmann::json{{"a", 1}};
  PageRequest fetch = request(*app, "plugin:kiosque-channel|fetch", kServicePage, {{"Kiosque-Channel-Id", "5"}});
  EXPECT_EQ(outcome(handle_page_request(*app, fetch)), "<resolved {\"a\":1}>");
  EXPECT_EQ(outcome(handle_page_request(*app, fetch)), "data not found");
}

}  // namespace
}  // namespace kiosque
