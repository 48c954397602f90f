// Every text that sits on a panel stays inside the panel's body: its box (the text is wrapped
// and shrunk into that box when the art is made) clears the border, the title banner and the
// panel's edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

struct Rect {
  float x0, y0, x1, y1;
};

// Width and height of a generated PNG, from its header.
bool pngSize(const std::string& sprite, int& w, int& h) {
  std::ifstream in(std::string(VANTRY_BINARY_DIR) + "/assets/" + sprite + ".png", std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  auto be = [&](int at) {
    return int(uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 |
               head[at + 3]);
  };
  w = be(16);
  h = be(20);
  return w > 0 && h > 0;
}

// The world rectangle of the named object's sprite in a scene or template file (100 pixels a
// unit, no rotation on these objects).
bool spriteRect(const std::string& file, const std::string& name, Rect& r) {
  std::ifstream in(std::string(VANTRY_SOURCE_DIR) + "/assets/" + file);
  json doc = json::parse(in);
  bool found = false;
  std::function<void(const json&, float, float, float, float)> walk = [&](const json& objects, float px,
                                                                          float py, float sx, float sy) {
    for (const auto& o : objects) {
      auto pos = o.value("position", json::array({0, 0, 0}));
      auto scale = o.value("scale", json::array({1, 1, 1}));
      float x = px + sx * pos[0].get<float>(), y = py + sy * pos[1].get<float>();
      float ox = sx * scale[0].get<float>(), oy = sy * scale[1].get<float>();
      if (o.value("name", "") == name)
        for (const auto& c : o.value("components", json::array()))
          if (c.value("type", "") == "SpriteRenderer") {
            int w = 0, h = 0;
            if (!pngSize(c["settings"].value("sprite", ""), w, h)) continue;
            float hw = 0.005f * w * ox, hh = 0.005f * h * oy;
            r = {x - hw, y - hh, x + hw, y + hh};
            found = true;
          }
      if (o.contains("children")) walk(o["children"], x, y, ox, oy);
    }
  };
  walk(doc["objects"], 0, 0, 1, 1);
  return found;
}

TEST(PanelTexts, StayInsideThePanelBody) {
  struct Case {
    const char *file, *text, *panel;
  } cases[] = {
      {"scenes/Splash.json", "TextGDPR", "PanelGDPRBack"},
      {"scenes/Splash.json", "TextGDPRYes", "PanelGDPRBack"},
      {"scenes/Splash.json", "TextGDPRNo", "PanelGDPRBack"},
      {"Prefabs/Splash/PanelNewVersion.json", "TextNewVersion", "PanelNewVersionBack"},
      {"Prefabs/Gameplay/PanelCoinsGameplay.json", "TextWatchToDouble", "PanelCoinsGameplay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.text);
    Rect t{}, p{};
    ASSERT_TRUE(spriteRect(c.file, c.text, t)) << "no picture for the text";
    ASSERT_TRUE(spriteRect(c.file, c.panel, p)) << "no picture for the panel";
    const float w = p.x1 - p.x0, h = p.y1 - p.y0;
    // The border and a margin on the sides and at the bottom; the title banner across the top.
    EXPECT_GE(t.x0, p.x0 + 0.05f * w);
    EXPECT_LE(t.x1, p.x1 - 0.05f * w);
    EXPECT_GE(t.y0, p.y0 + 0.04f * h);
    EXPECT_LE(t.y1, p.y1 - 0.18f * h);
  }
}

}  // namespace
