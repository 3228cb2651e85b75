#include "src/context/window_settings.h"

#include <gtest/gtest.h>

namespace orvelane {
namespace {

TEST(WindowSettings, EmptyDocumentDiffersFromTheProgramEntryInSevenValuesOnly) {
  WindowSettings read = read_window_settings("{}");
  WindowSettings program = main_window_settings("https://scolaire.orvelane.fr/tarvin/", "ORVELANE");

  EXPECT_EQ(read.url, (WindowUrl{WindowUrl::Kind::app, "index.html"}));
  EXPECT_EQ(read.title, "Kiosque");
  EXPECT_EQ(read.width, 800);
  EXPECT_EQ(read.height, 600);
  EXPECT_FALSE(read.minWidth.has_value());
  EXPECT_FALSE(read.minHeight.has_value());
  EXPECT_FALSE(read.center);
  EXPECT_EQ(read.label, "main");

  EXPECT_EQ(program.url, (WindowUrl{WindowUrl::Kind::external, "https://scolaire.orvelane.fr/tarvin/"}));
  EXPECT_EQ(program.title, "ORVELANE");
  EXPECT_EQ(program.width, 1280);
  EXPECT_EQ(program.height, 820);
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
        std::string by_name = "{\"" + std::string(names.front()) + "\":" + value + "}";
        std::string by_alias = "{\"" + std::string(alias) + "\":" + value + "}";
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
  EXPECT_EQ(settings.preventOverflow, PreventOverflow(PreventOverflowMargin{4, 5}));
  EXPECT_EQ(settings.dataStoreIdentifier->at(15), 15);
  EXPECT_EQ(settings.scrollBarStyle, ScrollBarStyle::fluentOverlay);
  EXPECT_EQ(settings.theme, Theme::dark);
  EXPECT_EQ(settings.windowClassname, "orvelane-class");
}

TEST(WindowSettings, UrlForms) {
  EXPECT_EQ(read_window_settings(R"({"url":"pages/start.html"})").url,
            (WindowUrl{WindowUrl::Kind::app, "pages/start.html"}));
  EXPECT_EQ(read_window_settings(R"({"url":"http://127.0.0.1:8080/x"})").url,
            (WindowUrl{WindowUrl::Kind::external, "http://127.0.0.1:8080/x"}));
  EXPECT_EQ(read_window_settings(R"({"url":"kiosque://localhost/x"})").url,
            (WindowUrl{WindowUrl::Kind::custom, "kiosque://localhost/x"}));
}

TEST(WindowSettings, RefusesUnknownKeysNamingThemAndListingTheAccepted) {
  try {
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
    EXPECT_TRUE(text.ends_with("`generalAutofillEnabled`, `general-autofill-enabled`")) << text;
  }
}

TEST(WindowSettings, RefusesAKeyGivenTwiceUnderAnyName) {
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
  EXPECT_THROW(read_window_settings(R"({"backgroundColor":{"red":300,"green":0,"blue":0}})"), WindowSettingsError);
}

TEST(WindowSettings, RefusesValuesOfTheWrongKind) {
  for (const char* document : {R"({"width":"wide"})", R"({"center":1})", R"({"theme":"blue"})",
                               R"({"dataStoreIdentifier":[1,2]})", R"([])", R"({"x":)"}) {
    SCOPED_TRACE(document);
    EXPECT_THROW(read_window_settings(document), WindowSettingsError);
  }
}

}  // namespace
}  // namespace orvelane
