/*
 * Feeds JSON documents to the window settings reader and compares either the settings it returns
 * or the exact text of its refusal. Most refusals pass through refusal(), which turns the reader's
 * exception into a string and fails the test when the document is accepted or another exception
 * escapes. Tests that must cover each accepted key walk window_settings_keys(), where the first
 * name of a row is the one used in messages and the rest are aliases. The remaining themes are the
 * defaults, the colour, address and label rules, and messages that stay printable whatever the
 * document holds.
 */
#include "src/context/window_settings.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/context/diagnostic_text.h"

namespace orvelane {
namespace {

using namespace std::string_literals;

// The reader's refusal of a document, or a failure when it accepts it or
// lets another exception through.
std::string refusal(const std::string& document) {
  // Returns a value, so it can record a failure but not end the test. On those paths it returns an
  // empty string, which makes the caller's own check of the message fail as well.
  try {
    read_window_settings(document);
    ADD_FAILURE() << "accepted";
  } catch (const WindowSettingsError& error) {
    return error.what();
  } catch (const std::exception& error) {
    // An exception from a library beneath the reader ends up here: callers are meant to have to
    // catch a single type.
    ADD_FAILURE() << "not the reader's error: " << error.what();
  }
  return {};
}

// The seven values are checked on both sides, then copied from the program's entry into the one
// read from an empty document. The final comparison therefore fails on an eighth difference, for
// example in a newly added field whose default the two do not share.
TEST(WindowSettings, EmptyDocumentDiffersFromTheProgramEntryInSevenValuesOnly) {
  WindowSettings read = read_window_settings("{}");
  WindowSettings program = main_window_settings("https://scolaire.orvelane.fr/tarvin/", "ORVELANE");

  EXPECT_EQ(read.url, (WindowUrl{WindowUrl::Kind::app, "index.html"}));
  EXPECT_EQ(read.title, "Kiosque");
  EXPECT_EQ(read.width, 800);
  EXPECT_EQ(read.height, 600);
  // The minimum sizes are optional: unset here, which is not the same as 0.
  EXPECT_FALSE(read.minWidth.has_value());
  EXPECT_FALSE(read.minHeight.has_value());
  EXPECT_FALSE(read.center);
  EXPECT_EQ(read.label, "main");

  EXPECT_EQ(program.url, (WindowUrl{WindowUrl::Kind::external, "https://scolaire.orvelane.fr/tarvin/"}));
  EXPECT_EQ(program.title, "ORVELANE");
  EXPECT_EQ(program.width, 1280);
  EXPECT_EQ(program.height, 820);
  // Comparing an optional with a number is false when the optional is empty, so this also checks
  // that the value is set.
  EXPECT_EQ(program.minWidth, 380);
  EXPECT_EQ(program.minHeight, 600);
  EXPECT_TRUE(program.center);

  // Everything else is the format's default.
  read.url = program.url;
  read.title = program.title;
  read.width = program.width;
  read.height = program.height;
  read.minWidth = program.minWidth;
  read.minHeight = program.minHeight;
  read.center = program.center;
  EXPECT_EQ(read, program);
}

TEST(WindowSettings, EveryAliasReadsTheSameField) {
  for (const auto& names : window_settings_keys()) {
    for (std::string_view alias : names) {
      SCOPED_TRACE(std::string(alias));
      // A value of the right kind for the field, under the alias, must change
      // the entry as it does under the name.
      for (const char* value : {"true", "false", "12.5", "\"text\"", "null"}) {
        // Builds a pair such as {"minWidth":12.5} and {"min-width":12.5}. The values cover
        // booleans, a number, a text and null, so a field meets kinds it takes as well as kinds it
        // refuses.
        std::string by_name = "{\"" + std::string(names.front()) + "\":" + value + "}";
        std::string by_alias = "{\"" + std::string(alias) + "\":" + value + "}";
        // A refusal clears the flag. The two names must agree on accepting the value, and the
        // settings are compared when both did, since after a refusal a or b still holds its
        // defaults.
        bool name_ok = true, alias_ok = true;
        WindowSettings a, b;
        try {
          a = read_window_settings(by_name);
        } catch (const WindowSettingsError&) {
          name_ok = false;
        }
        try {
          b = read_window_settings(by_alias);
        } catch (const WindowSettingsError&) {
          alias_ok = false;
        }
        EXPECT_EQ(name_ok, alias_ok) << value;
        if (name_ok && alias_ok) {
          EXPECT_EQ(a, b) << value;
        }
      }
    }
  }
}

TEST(WindowSettings, ReadsNamedFieldsAndAliases) {
  WindowSettings settings = read_window_settings(R"({
    "min-width": 300, "maxHeight": 900, "always-on-top": true, "disable_input_accessory_view": true,
    "url": "https://example.test/a", "title-bar-style": "overlay", "prevent-overflow": {"width": 4, "height": 5},
    "data-store-identifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15], "scroll-bar-style": "fluentOverlay",
    "theme": "dark", "windowClassname": "orvelane-class"
  })");
  EXPECT_EQ(settings.minWidth, 300);
  EXPECT_EQ(settings.maxHeight, 900);
  EXPECT_TRUE(settings.alwaysOnTop);
  EXPECT_TRUE(settings.disableInputAccessoryView);
  EXPECT_EQ(settings.url, (WindowUrl{WindowUrl::Kind::external, "https://example.test/a"}));
  EXPECT_EQ(settings.titleBarStyle, TitleBarStyle::overlay);
  // The expected value is wrapped because preventOverflow has more than one form; here it must
  // hold the margin.
  EXPECT_EQ(settings.preventOverflow, PreventOverflow(PreventOverflowMargin{4, 5}));
  // The last of the sixteen bytes, whose value equals its index, so both the length and the order
  // are checked.
  EXPECT_EQ(settings.dataStoreIdentifier->at(15), 15);
  EXPECT_EQ(settings.scrollBarStyle, ScrollBarStyle::fluentOverlay);
  EXPECT_EQ(settings.theme, Theme::dark);
  EXPECT_EQ(settings.windowClassname, "orvelane-class");
}

// {"<key>":"<text>"}, the text as a JSON string.
std::string json_document(const char* key, std::string_view text) {
  // Escapes just the quote and the backslash: a"b becomes a\"b. Other characters are copied as
  // they are, so a text with control characters would give invalid JSON and has to be written out
  // as a document by hand.
  std::string document = std::string("{\"") + key + "\":\"";
  for (char c : text) {
    if (c == '"' || c == '\\') document += '\\';
    document += c;
  }
  return document + "\"}";
}

// The scheme decides the kind: none gives a page of the application, http and https an external
// address, and another scheme such as data or about a custom one.
TEST(WindowSettings, UrlForms) {
  EXPECT_EQ(read_window_settings(R"({"url":"pages/start.html"})").url,
            (WindowUrl{WindowUrl::Kind::app, "pages/start.html"}));
  EXPECT_EQ(read_window_settings(R"({"url":"http://127.0.0.1:8080/x"})").url,
            (WindowUrl{WindowUrl::Kind::external, "http://127.0.0.1:8080/x"}));
  EXPECT_EQ(read_window_settings(R"({"url":"kiosque://localhost/x"})").url,
            (WindowUrl{WindowUrl::Kind::custom, "kiosque://localhost/x"}));
  // A URL loaded exactly as written keeps the text as written, not as the
  // URL parser writes it out again.
  for (const char* written : {"KIOSQUE://localhost/a b.html", "kiosque://localhost/%7e/x?q=a b#F",
                              "data:text/html,<p>a b</p>", "about:blank"}) {
    SCOPED_TRACE(written);
    // The upper-case scheme, the raw blank and %7e are what a URL parser would typically rewrite,
    // so they would show if the parsed form were stored.
    EXPECT_EQ(read_window_settings(json_document("url", written)).url,
              (WindowUrl{WindowUrl::Kind::custom, written}));
  }
}

TEST(WindowSettings, RefusesUnknownKeysNamingThemAndListingTheAccepted) {
  try {
    // Differs from minWidth in one capital letter, so this also shows that keys are matched with
    // regard to case.
    read_window_settings(R"({"minwidth": 3})");
    FAIL() << "accepted";
  } catch (const WindowSettingsError& error) {
    std::string text = error.what();
    EXPECT_TRUE(text.starts_with("unknown field `minwidth`, expected one of `label`, `create`, `url`, `userAgent`, "
                                 "`user-agent`,"))
        << text;
    EXPECT_NE(text.find("`disableInputAccessoryView`, `disable-input-accessory-view`, "
                        "`disable_input_accessory_view`"),
              std::string::npos);
    // The start, the three names of one field and the end are checked instead of the full list, so
    // a field added in the middle does not break the test.
    EXPECT_TRUE(text.ends_with("`generalAutofillEnabled`, `general-autofill-enabled`")) << text;
  }
}

TEST(WindowSettings, RefusesAKeyGivenTwiceUnderAnyName) {
  // The second and third documents give one field under two different names, in both orders. The
  // message uses the main name even when the repeated key was the alias min-width.
  for (const char* document : {R"({"title":"a","title":"b"})", R"({"minWidth":1,"min-width":2})",
                               R"({"min-width":1,"minWidth":2})"}) {
    SCOPED_TRACE(document);
    try {
      read_window_settings(document);
      FAIL() << "accepted";
    } catch (const WindowSettingsError& error) {
      std::string text = error.what();
      EXPECT_TRUE(text == "duplicate field `title`" || text == "duplicate field `minWidth`") << text;
    }
  }
  // The same key in two nested records is not a repeat.
  EXPECT_NO_THROW(read_window_settings(
      R"({"windowEffects":{"effects":[],"color":{"red":1,"green":2,"blue":3}},"backgroundColor":{"red":1,"green":2,"blue":3}})"));
}

TEST(WindowSettings, BackgroundColorForms) {
  struct Case {
    const char* value;
    Color color;
  };
  // In the short form each digit is doubled, so f becomes ff, which is 255. Without a fourth part
  // alpha is 255; with eight digits the last pair is alpha, so 04 gives 4.
  const Case cases[] = {
      {R"("#fff")", {255, 255, 255, 255}},
      {R"("#1a2B3c")", {0x1a, 0x2b, 0x3c, 255}},
      {R"("#01020304")", {1, 2, 3, 4}},
      {R"({"red":10,"green":20,"blue":30,"alpha":40})", {10, 20, 30, 40}},
  };
  for (const auto& [value, color] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(read_window_settings(std::string("{\"background-color\":") + value + "}").backgroundColor, color);
  }
  // Lengths of 2, 4, 7 and 0, not counting the # sign. Four digits are refused too: there is no
  // short form with alpha.
  for (const char* bad_length : {R"("#ff")", R"("#ffff")", R"("#fffffff")", R"("#")"}) {
    SCOPED_TRACE(bad_length);
    try {
      read_window_settings(std::string("{\"backgroundColor\":") + bad_length + "}");
      FAIL() << "accepted";
    } catch (const WindowSettingsError& error) {
      EXPECT_STREQ(error.what(),
                   "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff");
    }
  }
  EXPECT_THROW(read_window_settings(R"({"backgroundColor":"#ggg"})"), WindowSettingsError);
  // A channel is one byte, so 300 must be refused and not wrapped to 44.
  EXPECT_THROW(read_window_settings(R"({"backgroundColor":{"red":300,"green":0,"blue":0}})"), WindowSettingsError);
}

TEST(WindowSettings, RefusesValuesOfTheWrongKind) {
  // In order: a text for a number, a number for a flag, an unknown theme name, a list that is too
  // short, a list where the document should be an object, and a document that breaks off.
  for (const char* document : {R"({"width":"wide"})", R"({"center":1})", R"({"theme":"blue"})",
                               R"({"dataStoreIdentifier":[1,2]})", R"([])", R"({"x":)"}) {
    SCOPED_TRACE(document);
    EXPECT_THROW(read_window_settings(document), WindowSettingsError);
  }
}

TEST(WindowSettings, EveryRefusalIsTheReadersOwnErrorWithAPrintableMessage) {
  // 10000 nested lists. They are tried under an unknown key and under a known one, as both must
  // end in a refusal and not in an exhausted call stack.
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  const std::string cases[] = {
      R"({"width":1e400})",                             // beyond a double
      R"({"height":-1e400})",
      R"({"unknownKey":1e400})",                        // under a key that is refused anyway
      R"({"windowEffects":{"radius":1e999}})",
      "{\"width\":1" + std::string(400, '0') + "}",    // a whole number beyond a double
      "{\"title\":\"\xc3(\"}",                         // invalid UTF-8 in a string
      "{\"ti\xc3\":1}",                                // ... in a key
      "{\"title\":\"a\nb\"}",                          // a raw control character in a string
      "{\"title\":\"a\0b\"}"s,                         // a zero byte in a string
      "{}\0"s,                                         // ... after the document
      "\0"s,
      R"({"title":"\ud800"})",                         // half a surrogate pair
      R"({"title":"\u00"})",
      "",
      "{} {}",
      R"({"width":"wide"})",
      R"({"label":5})",
      R"({"zz":)" + deep + "}",
      R"({"dataStoreIdentifier":)" + deep + "}",
      R"({"proxyUrl":"http://h:x\n/"})",               // GLib quotes the text it refuses
      R"({"proxyUrl":"http://h:\u0000/evil"})",   // GLib would read up to the zero byte
      R"({"url":"http://h/\u0000evil"})",
      R"({"url":"page\u0000.html"})",
      R"({"preventOverflow":{"width":-1,"height":2}})",
      R"({"preventOverflow":{"width":4294967296,"height":2}})",
      R"({"backgroundColor":{"red":1.5,"green":0,"blue":0}})",
      R"({"backgroundColor":{"red":1,"green":2}})",
  };
  for (const std::string& document : cases) {
    // The documents hold control characters and broken UTF-8, so the trace is escaped before it is
    // printed.
    SCOPED_TRACE(printable_text(document));
    std::string message = refusal(document);
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr)) << message;
    // char may be signed, in which case the bytes of a character outside ASCII are negative: 0xE2
    // would be -30 and count as below 0x20. The cast keeps such valid bytes from failing the
    // check.
    for (char c : message) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << message;
    }
  }
}

TEST(WindowSettings, RefusesAZeroByteInEveryTextWithItsOwnError) {
  // The shell hands texts on as C strings, which would end at the zero byte.
  struct Case {
    std::string document;
    std::string message;
  };
  // Messages give the main name although the document used an alias: user-agent is reported as
  // userAgent. In a nested record the inner key is named, so the message says effects and not
  // windowEffects. Addresses have their own wording, and in a label the zero byte falls under the
  // rule on allowed characters.
  const Case cases[] = {
      {R"({"title":"ORVE\u0000LANE"})", "invalid value for `title`: a text cannot hold a zero byte"},
      {R"({"user-agent":"a\u0000b"})", "invalid value for `userAgent`: a text cannot hold a zero byte"},
      {R"({"dataDirectory":"/tmp/a\u0000/b"})", "invalid value for `dataDirectory`: a text cannot hold a zero byte"},
      {R"({"additional-browser-args":"--a\u0000--b"})",
       "invalid value for `additionalBrowserArgs`: a text cannot hold a zero byte"},
      {R"({"windowEffects":{"effects":["mica","\u0000"]}})",
       "invalid value for `effects`: a text cannot hold a zero byte"},
      {R"({"windowEffects":{"state":"a\u0000"}})", "invalid value for `state`: a text cannot hold a zero byte"},
      {R"({"url":"page\u0000.html"})", "invalid value for `url`: an address cannot hold a zero byte"},
      {R"({"url":"http://h/\u0000evil"})", "invalid value for `url`: an address cannot hold a zero byte"},
      {R"({"proxyUrl":"http://h:\u0000/evil"})", "invalid value for `proxyUrl`: an address cannot hold a zero byte"},
      {R"({"label":"a\u0000b"})",
       R"(invalid value for `label`: a label may contain only letters, digits, "-", "/", ":" and "_", found '\0' in "a\0b")"},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document);
    EXPECT_EQ(refusal(document), message);
  }
  // Under every key and alias: a text key that took it would hand on less
  // than it was given.
  for (const auto& names : window_settings_keys()) {
    for (std::string_view name : names) {
      SCOPED_TRACE(name);
      // Keys that do not take a text refuse this for its kind and text keys for the zero byte, so
      // no list of exceptions is needed and a new key is covered as soon as it is in the table.
      EXPECT_FALSE(refusal("{\"" + std::string(name) + R"(":"a\u0000b"})").empty());
    }
  }
  // The same texts without it are taken whole.
  WindowSettings taken = read_window_settings(R"({"title":"a\u0001b","userAgent":"ua"})");
  // The literal is split because a hex escape takes as many digits as follow: "\x01b" would be the
  // single character 0x1b. The value also shows that other control characters are allowed in a
  // title.
  EXPECT_EQ(taken.title, "a\x01" "b");
  EXPECT_EQ(taken.userAgent, "ua");
}

TEST(WindowSettings, DiagnosticsShowTheDocumentsTextWholeAndEscaped) {
  struct Case {
    std::string document;
    std::string message;
  };
  // Mostly the start of each message, as the list of accepted names that follows is long. A key
  // that is both unknown and repeated is reported as a duplicate, so repeats are found before
  // names are looked up. The last row includes GLib's own wording, with the line break inside its
  // quotation escaped by the reader.
  const Case cases[] = {
      {R"({"é":1})", "unknown field `é`, expected one of `label`, "},
      {R"({"a\nb":1})", "unknown field `a\\nb`, expected one of `label`, "},
      {R"({"a\u0000b":1})", "unknown field `a\\0b`, expected one of `label`, "},
      {R"({"a\u001bb":1})", "unknown field `a\\u{1b}b`, expected one of `label`, "},
      {R"({"\u0000":1,"\u0000":2})", "duplicate field `\\0`"},
      {R"({"":1,"":2})", "duplicate field ``"},
      {R"({"backgroundColor":"#é0"})", "invalid hex color digit 'é'"},
      {R"({"backgroundColor":"#0\n0"})", "invalid hex color digit '\\n'"},
      {R"({"backgroundColor":{"rouge\t":1}})", "unknown field `rouge\\t`, expected one of `red`, `green`, `blue`, `alpha`"},
      {R"({"windowEffects":{"ombre€":1}})",
       "unknown field `ombre€`, expected one of `effects`, `state`, `radius`, `color`"},
      {R"({"proxyUrl":"http://h:x\n/"})", "invalid value for `proxyUrl`: Could not parse port ‘x\\n’ in URI"},
  };
  for (const auto& [document, message] : cases) {
    SCOPED_TRACE(document);
    std::string refused = refusal(document);
    EXPECT_TRUE(refused.starts_with(message)) << refused;
  }
  // A zero byte does not cut the message short.
  std::string refused = refusal(R"({"a\u0000b":1})");
  EXPECT_EQ(std::strlen(refused.c_str()), refused.size());
  // The last accepted name is still there, so the zero byte in the key was written as \0 and did
  // not end the C string that what() returns.
  EXPECT_TRUE(refused.ends_with("`general-autofill-enabled`")) << refused;
}

TEST(WindowSettings, LabelsAreLettersDigitsAndFourSigns) {
  // Letters and digits of other scripts count too, and a label may consist of signs alone.
  for (const char* label : {"main", "a", "7", "a-b/c:d_e", "Fenêtre", "窓2", "_", "::"}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(read_window_settings(json_document("label", label)).label, label);
  }
  // The shared start of the messages below; each row adds the first character that is not allowed
  // and then the whole label.
  const std::string only = R"(invalid value for `label`: a label may contain only letters, digits, "-", "/", ":" and "_", )";
  struct Case {
    std::string label;  // as a JSON string
    std::string message;
  };
  // The labels are already in JSON form: a\\b stands for a\b, and the message shows its backslash
  // single. Characters are judged and quoted whole, so ê passes as a letter and the four-byte
  // emoji after it is shown complete.
  const Case cases[] = {
      {"", "invalid value for `label`: a label cannot be empty"},
      {"a b", only + R"(found ' ' in "a b")"},
      {"main.2", only + R"(found '.' in "main.2")"},
      {R"(a\\b)", only + R"(found '\' in "a\b")"},
      {"fenêtre😀", only + R"(found '😀' in "fenêtre😀")"},
      {R"(a\u0000b)", only + R"(found '\0' in "a\0b")"},
      {R"(a\nb)", only + R"(found '\n' in "a\nb")"},
      {R"(\u0085)", only + R"(found '\u{85}' in "\u{85}")"},
      {R"(a\u200bb)", only + R"(found '\u{200b}' in "a\u{200b}b")"},  // a zero-width space: no letter
  };
  for (const auto& [label, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(refusal("{\"label\":\"" + label + "\"}"), message);
  }
}

}  // namespace
}  // namespace orvelane
