#include "engine/ui/label.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/font.h"
#include "engine/render/sprite_sheet.h"
#include "engine/render/text_label.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_init.h"

namespace ax {

AX_REGISTER(Label, color, raycastTarget, text, fontSize, alignment, wrap, lineSpacing, bestFit, minSize, maxSize,
            effect, effectColor, effectDistance, font, spriteSheet)
AX_OPERATIONS(Label, setText, setAlpha)

namespace {

struct SharedFaces {
  std::shared_ptr<Font> font;
  std::shared_ptr<SpriteSheet> sheet;
  bool triedFont = false, triedSheet = false;
};

SharedFaces& shared() {
  static SharedFaces s;
  return s;
}

}  // namespace

void registerLabelResets() {
  World::onWorldCreated([] { shared() = SharedFaces{}; });
}

namespace {

std::shared_ptr<Font> defaultFont() {
  SharedFaces& s = shared();
  if (!s.triedFont) {
    s.triedFont = true;
    if (auto bytes = AssetStore::readFile(Label::kDefaultFont, ".ttf"))
      s.font = Font::fromBytes(*bytes, Label::kFontPixelSize);
    if (!s.font)
      log::warning(std::string("Label: the font \"") + Label::kDefaultFont + "\" is missing; labels draw nothing");
  }
  return s.font;
}

std::shared_ptr<SpriteSheet> defaultSheet() {
  SharedFaces& s = shared();
  if (!s.triedSheet) {
    s.triedSheet = true;
    s.sheet = AssetStore::load<SpriteSheet>(TextLabel::kDefaultSpriteSheet);
  }
  return s.sheet;
}

bool sameStyle(const RichTextStyle& a, const RichTextStyle& b) {
  return a.fontSize == b.fontSize && a.color == b.color && a.horizontal == b.horizontal && a.vertical == b.vertical &&
         a.lineSpacing == b.lineSpacing && a.wrapWidth == b.wrapWidth && a.outline == b.outline;
}

}  // namespace

void Label::resolve() {
  usedFont_ = font ? font : defaultFont();
  usedSheet_ = spriteSheet ? spriteSheet : defaultSheet();
}

RichTextStyle Label::style(const Rect& rect) const {
  int col = int(alignment) % 3, row = int(alignment) / 3;
  RichTextStyle s;
  s.fontSize = fontSize;
  s.color = Color(color.r, color.g, color.b, 1);
  s.horizontal = col == 0 ? RichTextStyle::Left : col == 1 ? RichTextStyle::Center : RichTextStyle::Right;
  s.vertical = row == 0 ? RichTextStyle::Top : row == 1 ? RichTextStyle::Middle : RichTextStyle::Bottom;
  s.lineSpacing = lineSpacing;
  s.wrapWidth = wrap ? std::max(rect.width, 1.0f) : 0.0f;
  s.outline = effect == TextEffect::Outline ? std::max(std::fabs(effectDistance.x), std::fabs(effectDistance.y)) : 0.0f;
  return s;
}

const TextLayout& Label::layout(const Rect& rect) {
  std::shared_ptr<Font> fontBefore = usedFont_;
  std::shared_ptr<SpriteSheet> sheetBefore = usedSheet_;
  resolve();
  RichTextStyle s = style(rect);
  Vec2 size = rect.size();
  if (laidOut_ && text == laidText_ && size == laidSize_ && sameStyle(s, laidStyle_) && bestFit == laidBestFit_ &&
      minSize == laidMin_ && maxSize == laidMax_ && usedFont_ == fontBefore && usedSheet_ == sheetBefore)
    return layout_;
  laidOut_ = true;
  laidText_ = text;
  laidSize_ = size;
  laidStyle_ = s;
  laidBestFit_ = bestFit;
  laidMin_ = minSize;
  laidMax_ = maxSize;
  ++layoutCount_;
  if (!usedFont_ || text.empty()) {
    layout_ = TextLayout{};
    shownSize_ = fontSize;
    return layout_;
  }
  if (!bestFit) {
    shownSize_ = fontSize;
    layout_ = layoutRichText(text, s, *usedFont_, usedSheet_.get());
    return layout_;
  }
  // The largest whole size from minSize to maxSize whose block fits the rect. An outline leaves the
  // block's size alone, so the search measures without it: outlines are grown per size, and growing
  // them at every size tried would fill the font atlas and send it again mid-run.
  const float outline = s.outline;
  s.outline = 0;
  auto fits = [&](const TextLayout& l) { return l.size.x <= rect.width + 0.5f && l.size.y <= rect.height + 0.5f; };
  float lo = std::max(1.0f, std::floor(std::min(minSize, maxSize))), hi = std::max(lo, std::floor(maxSize));
  s.fontSize = hi;
  TextLayout best = layoutRichText(text, s, *usedFont_, usedSheet_.get());
  float bestSize = hi;
  if (!fits(best)) {
    s.fontSize = lo;
    best = layoutRichText(text, s, *usedFont_, usedSheet_.get());
    bestSize = lo;
    while (hi - lo > 1) {
      float mid = std::floor((lo + hi) * 0.5f);
      s.fontSize = mid;
      TextLayout l = layoutRichText(text, s, *usedFont_, usedSheet_.get());
      if (fits(l)) {
        lo = mid;
        best = std::move(l);
        bestSize = mid;
      } else {
        hi = mid;
      }
    }
  }
  shownSize_ = bestSize;
  if (outline > 0) {
    s.outline = outline;
    s.fontSize = bestSize;
    best = layoutRichText(text, s, *usedFont_, usedSheet_.get());
  }
  layout_ = std::move(best);
  return layout_;
}

void Label::populate(UiMeshBuilder& out, const Rect& rect, const UiPaint& paint) {
  const TextLayout& l = layout(rect);
  if (l.quads.empty() || !usedFont_) return;
  const Texture* atlas = &TextLabel::atlasTexture(usedFont_);
  const Texture* sheet = &TextLabel::sheetTexture(usedSheet_);
  int col = int(alignment) % 3, row = int(alignment) / 3;
  Vec2 origin{col == 0   ? rect.x
              : col == 1 ? rect.x + rect.width * 0.5f
                         : rect.x + rect.width,
              row == 0   ? rect.y + rect.height
              : row == 1 ? rect.y + rect.height * 0.5f
                         : rect.y};
  // Glyphs (their outlines first, then the glyphs), then the sprites of the tags: one texture at a
  // time keeps the label in two batches, and sprites never overlap the text.
  auto emit = [&](QuadPage page, Vec2 offset, const Color* solid) {
    for (const TexturedQuad& q : l.quads) {
      if (q.page != page || q.outline != (solid && effect == TextEffect::Outline)) continue;
      Color c = solid ? Color(solid->r, solid->g, solid->b, solid->a * q.color.a)
                      : Color(q.color.r * paint.tint.r, q.color.g * paint.tint.g, q.color.b * paint.tint.b, q.color.a);
      c.a *= paint.alpha;
      out.quad(origin + offset + q.min, origin + offset + q.max, q.uvMin, q.uvMax, c,
               page == QuadPage::SpriteSheet ? sheet : atlas);
    }
  };
  if (effect == TextEffect::Outline) emit(QuadPage::FontAtlas, {0, 0}, &effectColor);
  if (effect == TextEffect::Shadow) emit(QuadPage::FontAtlas, effectDistance, &effectColor);
  emit(QuadPage::FontAtlas, {0, 0}, nullptr);
  if (effect == TextEffect::Shadow) emit(QuadPage::SpriteSheet, effectDistance, &effectColor);
  emit(QuadPage::SpriteSheet, {0, 0}, nullptr);
}

bool Label::unshownRect(Rect& out) const {
  // Sizes only depend on the parent's size, the anchors and the size delta: walk up to the canvas,
  // then down again.
  std::vector<const RectTransform*> chain;
  const Canvas* canvas = nullptr;
  for (const Transform* t = transform(); t && !canvas; t = t->parent()) {
    canvas = t->gameObject()->getComponent<Canvas>();
    if (canvas) break;
    const RectTransform* rt = t->gameObject()->getComponent<RectTransform>();
    if (!rt) return false;
    chain.push_back(rt);
  }
  if (!canvas || chain.empty()) return false;
  Vec2 size{canvas->rect().width, canvas->rect().height};
  for (size_t i = chain.size(); i-- > 0;) {
    const RectTransform* rt = chain[i];
    size = {size.x * (rt->anchorMax.x - rt->anchorMin.x) + rt->sizeDelta.x,
            size.y * (rt->anchorMax.y - rt->anchorMin.y) + rt->sizeDelta.y};
  }
  const RectTransform* self = chain.front();
  out = {-size.x * self->pivot.x, -size.y * self->pivot.y, size.x, size.y};
  return size.x > 0 && size.y > 0;
}

void Label::warmUp(std::vector<const Texture*>& textures) {
  resolve();
  if (!usedFont_) return;
  // A best-fit label on a screen never shown yet has no size chosen: lay it out in the rect its
  // screen would give it, so its outlines are grown at the size it will show.
  if (bestFit && shownSize_ <= 0) {
    Rect r;
    if (unshownRect(r)) layout(r);
  }
  RichTextStyle s = style(Rect{});
  s.wrapWidth = 0;
  s.fontSize = shownSize_ > 0 ? shownSize_ : bestFit ? maxSize : fontSize;
  // Every printable character, regular and bold, shared by every label of the font ('<' goes
  // last, where it cannot open a tag).
  std::string ascii;
  for (char c = 32; c < 127; ++c)
    if (c != '<') ascii += c;
  ascii += '<';
  RichTextStyle plain = s;
  plain.outline = 0;
  layoutRichText(ascii + "<b>" + ascii + "</b>", plain, *usedFont_, usedSheet_.get());
  // An outline is grown for each size (best fit: the size last chosen, else the largest), so an
  // outlined label readies only what it shows and the digits its counters change to: every
  // character at every size would fill the atlas.
  if (s.outline > 0) layoutRichText(text + " 0123456789 <b>0123456789</b>", s, *usedFont_, usedSheet_.get());
  textures.push_back(&TextLabel::atlasTexture(usedFont_));
  textures.push_back(&TextLabel::sheetTexture(usedSheet_));
}

}  // namespace ax
