#include "shell/core/local_web_form.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

namespace kiosque {
namespace {

using namespace std::string_literals;

TEST(LocalWebForm, AddressesOfTheLocalHostBecomeLocalSchemeAddresses) {
  struct Row {
    std::string address;
    std::optional<std::string> local;
  };
  const std::vector<Row> rows = {
      {"http://kiosque.localhost/", "kiosque://localhost/"},
      {"http://kiosque.localhost", "kiosque://localhost/"},
      {"https://kiosque.localhost/eleves/liste.html?classe=3#haut", "kiosque://localhost/eleves/liste.html?classe=3#haut"},
      {"http://kiosque.localhost:47851/a%20b/c%2F?d=%26#e%23", "kiosque://localhost/a%20b/c%2F?d=%26#e%23"},
      {"HTTP://KIOSQUE.LocalHost:8080/Index.HTML", "kiosque://localhost/Index.HTML"},
      {"http://eleve:secret@kiosque.localhost:1/x", "kiosque://localhost/x"},
      {"http://kiosque%2Elocalhost/x", "kiosque://localhost/x"},
      {"http://kiosque.localhost/a|b^c{d}[e]\"f'g`h", "kiosque://localhost/a|b^c{d}[e]\"f'g`h"},
      {"http://kiosque.localhost/%zz?%", "kiosque://localhost/%zz?%"},
      {"http://kiosque.localhost?q=1", "kiosque://localhost/?q=1"},
      {"http://kiosque.localhost#fin", "kiosque://localhost/#fin"},
      {"http://kiosque.localhost/a/../../etc/passwd", "kiosque://localhost/etc/passwd"},
      // The final dot of a fully qualified name: the same host to the resolver.
      {"http://kiosque.localhost./x", "kiosque://localhost/x"},
      {"HTTPS://KIOSQUE.LOCALHOST.:8443/x?y", "kiosque://localhost/x?y"},
      // Other hosts, schemes and look-alikes.
      {"kiosque://localhost/x", std::nullopt},
      {"kiosque://kiosque.localhost/", std::nullopt},
      {"ws://kiosque.localhost/", std::nullopt},
      {"ftp://kiosque.localhost/", std::nullopt},
      {"file:///kiosque.localhost/", std::nullopt},
      {"http://localhost/", std::nullopt},
      {"http://127.0.0.1:47851/tarvin/", std::nullopt},
      {"http://evil.kiosque.localhost/", std::nullopt},
      {"http://kiosque.localhost.evil.fr/", std::nullopt},
      {"http://kiosque.localhost../", std::nullopt},
      {"http://sub.kiosque.localhost./", std::nullopt},
      {"http://kiosque..localhost/", std::nullopt},
      {"http://kiosque.localhostx/", std::nullopt},
      {"http://kiosque.localhost@evil.fr/", std::nullopt},
      {"http://evil.fr/kiosque.localhost/", std::nullopt},
      {"http://evil.fr/?next=http://kiosque.localhost/", std::nullopt},
      {"http://kiosque.localhost\0.evil.fr/"s, std::nullopt},
      {"about:blank", std::nullopt},
      {"", std::nullopt},
      {"kiosque.localhost", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(local_scheme_form(row.address), row.local) << row.address;
}

// The engine's patterns are a subset of ECMAScript's, case-insensitive unless
// a rule says otherwise.
bool blocked(const nlohmann::json& rules, const std::string& address) {
  for (const nlohmann::json& rule : rules) {
    EXPECT_EQ(rule["action"], (nlohmann::json{{"type", "block"}}));
    EXPECT_EQ(rule["trigger"].size(), 1u) << rule;
    std::regex pattern(rule["trigger"]["url-filter"].get<std::string>(),
                       std::regex::ECMAScript | std::regex::icase);
    if (std::regex_search(address, pattern)) return true;
  }
  return false;
}

TEST(LocalWebForm, TheBlockRulesRefuseEveryLoadOfTheLocalHostAndNothingElse) {
  const nlohmann::json rules = nlohmann::json::parse(local_web_form_block_rules());
  ASSERT_TRUE(rules.is_array());
  // Addresses as the engine writes them.
  const std::vector<std::pair<std::string, bool>> rows = {
      {"http://kiosque.localhost/", true},
      {"http://kiosque.localhost:47851/page?x=1#y", true},
      {"https://kiosque.localhost/", true},
      {"https://kiosque.localhost:8443/a/b", true},
      {"http://eleve:secret@kiosque.localhost:1/", true},
      {"ws://kiosque.localhost:47851/socket", true},
      {"wss://kiosque.localhost/", true},
      {"http://kiosque.localhost./", true},
      {"https://kiosque.localhost.:8443/a", true},
      {"http://eleve@kiosque.localhost.:1/", true},
      {"ws://kiosque.localhost./socket", true},
      {"kiosque://localhost/", false},
      {"kiosque://kiosque.localhost/", false},
      {"http://127.0.0.1:47851/tarvin/", false},
      {"https://scolaire.orvelane.fr/tarvin/", false},
      {"http://localhost/", false},
      {"http://evil.kiosque.localhost/", false},
      {"http://kiosque.localhost.evil.fr/", false},
      {"http://kiosque.localhost../", false},
      {"http://kiosque.localhost.x/", false},
      {"http://sub.kiosque.localhost.:1/", false},
      {"http://kiosque.localhostx/", false},
      {"http://kiosque.localhost@evil.fr/", false},
      {"http://evil.fr/kiosque.localhost/", false},
      {"http://evil.fr/?next=http://kiosque.localhost/", false},
      {"wss://evil.fr/kiosque.localhost/", false},
      {"data:text/html,http://kiosque.localhost/", false},
      {"about:blank", false},
  };
  for (const auto& [address, expected] : rows) {
    EXPECT_EQ(blocked(rules, address), expected) << address;
    // Every page that the engine refuses there is answered from the embedded
    // pages instead, and no other.
    if (address.starts_with("http")) {
      EXPECT_EQ(local_scheme_form(address).has_value(), expected) << address;
    }
  }
}

}  // namespace
}  // namespace kiosque
