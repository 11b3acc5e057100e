#include "web/HtmlLayout.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "core/Font.h"
#include "core/ResourceManager.h"
#include "web/BrowserImageCache.h"
#include "web/HtmlTableLayout.h"

namespace {

std::string lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

enum Tag : int {
    T_other,
    T_a,
    T_b,
    T_big,
    T_blockquote,
    T_body,
    T_br,
    T_center,
    T_code,
    T_em,
    T_font,
    T_form,
    T_h1,
    T_h2,
    T_h3,
    T_head,
    T_hr,
    T_i,
    T_img,
    T_input,
    T_li,
    T_marquee,
    T_ol,
    T_p,
    T_pre,
    T_script,
    T_small,
    T_span,
    T_strong,
    T_style,
    T_table,
    T_tbody,
    T_td,
    T_textarea,
    T_tfoot,
    T_th,
    T_thead,
    T_title,
    T_tr,
    T_tt,
    T_u,
    T_ul,
    T_html,
    T_div,
    T_root,
};

// Tags are compared once per element, as a number.
Tag tagOf(const std::string& name)
{
    static const std::unordered_map<std::string_view, Tag> table{
        {"a", T_a},
        {"b", T_b},
        {"big", T_big},
        {"blockquote", T_blockquote},
        {"body", T_body},
        {"br", T_br},
        {"center", T_center},
        {"code", T_code},
        {"em", T_em},
        {"font", T_font},
        {"form", T_form},
        {"h1", T_h1},
        {"h2", T_h2},
        {"h3", T_h3},
        {"head", T_head},
        {"hr", T_hr},
        {"i", T_i},
        {"img", T_img},
        {"input", T_input},
        {"li", T_li},
        {"marquee", T_marquee},
        {"ol", T_ol},
        {"p", T_p},
        {"pre", T_pre},
        {"script", T_script},
        {"small", T_small},
        {"span", T_span},
        {"strong", T_strong},
        {"style", T_style},
        {"table", T_table},
        {"tbody", T_tbody},
        {"td", T_td},
        {"textarea", T_textarea},
        {"tfoot", T_tfoot},
        {"th", T_th},
        {"thead", T_thead},
        {"title", T_title},
        {"tr", T_tr},
        {"tt", T_tt},
        {"u", T_u},
        {"ul", T_ul},
        {"html", T_html},
        {"div", T_div},
        {"_root", T_root}};
    auto it = table.find(name);
    return it == table.end() ? T_other : it->second;
}

bool isBlockTag(Tag tag)
{
    switch (tag) {
    case T_p: case T_div: case T_h1: case T_h2: case T_h3: case T_hr: case T_center: case T_body:
    case T_html: case T_root: case T_ul: case T_ol: case T_li: case T_table: case T_tr: case T_td:
    case T_th: case T_blockquote: case T_pre: case T_marquee: case T_form: case T_textarea:
        return true;
    default:
        return false;
    }
}

// The texts of the node's text-node children, in order.
std::string textChildren(const HtmlNode& node)
{
    std::string out;
    for (const auto& child : node.children)
        if (child->type == HtmlNode::Text) out += child->text;
    return out;
}

// Font::measureText, with plain ASCII summed straight from the advance table.
std::int32_t measure(Font* font, std::string_view text)
{
    if (!font) return 0;
    std::int64_t total = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) break; // measureText reads a C string
        if (b >= 0x80) return font->measureText(std::string(text).c_str());
        total += b >= 32 ? font->ascii[b].advance : font->ascii['?'].advance;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, INT32_MIN, INT32_MAX));
}

std::int32_t advanceOf(Font* font, char c) { return font ? font->charAdvance(c) : 0; }

const char* const FacePaths[4] = {"assets/fonts/OpenSans-Regular.ttf", "assets/fonts/OpenSans-Bold.ttf",
                                  "assets/fonts/LiberationMono-Regular.ttf",
                                  "assets/fonts/LiberationMono-Bold.ttf"};

std::int32_t clampSize(std::int32_t size) { return std::clamp(size, 1, 7); }

// Pops a style pushed by an element, never the last one.
void popStyle(HtmlLayout::LayoutContext& ctx)
{
    if (ctx.styles.size() > 1) ctx.styles.pop_back();
}

} // namespace

// ---------------------------------------------------------------- context

std::int32_t HtmlLayout::LayoutContext::avail() const
{
    return sat(std::max<std::int64_t>(0, std::int64_t(width) - leftIndent - rightIndent));
}

DrawCommand& HtmlLayout::LayoutContext::addFragment(DrawCommand::Kind kind, std::int32_t w, std::int32_t h)
{
    DrawCommand& c = commands.emplace_back();
    ++line;
    c.kind = kind;
    c.x = cursorX;
    c.y = cursorY;
    c.w = w;
    c.h = h;
    advance(lineWidth, w);
    advance(cursorX, w);
    return c;
}

void HtmlLayout::LayoutContext::addText(const std::string& text, Font* font, Pixel color, bool underline,
                                        const std::string& href, std::int32_t width)
{
    const std::int32_t w = width >= 0 ? width : measure(font, text);
    const std::int32_t h = fontHeight(font);
    DrawCommand& c = addFragment(DrawCommand::Text, w, h);
    c.color = color;
    if (!measuring) {
        c.text = text;
        c.href = href;
    }
    c.font = font;
    c.underline = underline;
    if (text.find_first_not_of(' ') != std::string::npos) lineHeight = std::max(lineHeight, h);
}

void HtmlLayout::LayoutContext::flushLine()
{
    if (line == 0) return;
    std::int64_t start = leftIndent;
    const std::int64_t room = avail();
    if (align == 1)
        start = std::max<std::int64_t>(leftIndent, leftIndent + (room - lineWidth) / 2);
    else if (align == 2)
        start = std::max<std::int64_t>(leftIndent, leftIndent + room - lineWidth);
    for (std::size_t i = commands.size() - line; i < commands.size(); ++i) {
        DrawCommand& c = commands[i];
        c.x = sat(c.x + start);
        c.y = sat(std::int64_t(c.y) + lineHeight - c.h);
    }
    cursorX = 0;
    advance(cursorY, lineHeight);
    lineHeight = 0;
    lineWidth = 0;
    line = 0;
}

HtmlLayout::LayoutContext HtmlLayout::LayoutContext::nested(std::int32_t boxWidth) const
{
    LayoutContext inner;
    inner.fonts = fonts;
    inner.resolveImage = resolveImage;
    inner.imageCache = imageCache;
    inner.width = boxWidth;
    inner.background = background;
    inner.textColor = textColor;
    inner.marqueeCounter = marqueeCounter;
    inner.pass = pass;
    inner.depth = depth;
    inner.measuring = measuring;
    inner.styles.push_back(style());
    return inner;
}

// ---------------------------------------------------------------- helpers

std::int32_t HtmlLayout::sat(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp(v, -CoordLimit, CoordLimit));
}

void HtmlLayout::advance(std::int32_t& v, std::int64_t by) { v = sat(std::int64_t(v) + by); }

std::int64_t HtmlLayout::rightEdge(const std::vector<DrawCommand>& commands)
{
    std::int64_t right = 0;
    for (const auto& c : commands) right = std::max(right, std::int64_t(c.x) + c.w);
    return right;
}

std::int64_t HtmlLayout::contentRight(const std::vector<DrawCommand>& commands)
{
    std::int64_t right = 0;
    for (const auto& c : commands) {
        std::int64_t edge = std::int64_t(c.x) + c.w;
        // The space that ends a line's last word is not content.
        if (c.kind == DrawCommand::Text && c.font && !c.text.empty() && c.text.back() == ' ') {
            const std::size_t last = c.text.find_last_not_of(' ');
            const std::size_t spaces = last == std::string::npos ? c.text.size() : c.text.size() - 1 - last;
            edge -= std::int64_t(spaces) * advanceOf(c.font, ' ');
        }
        right = std::max(right, edge);
    }
    return right;
}

DrawCommand HtmlLayout::boxCommand(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Pixel color)
{
    DrawCommand box;
    box.kind = DrawCommand::Box;
    box.x = sat(x);
    box.y = sat(y);
    box.w = sat(w);
    box.h = sat(h);
    box.color = color;
    return box;
}

Font* HtmlLayout::fontFor(LayoutContext& ctx, Face face, std::int32_t size)
{
    const std::int32_t s = clampSize(size);
    if (!ctx.pass || !ctx.pass->resources) return nullptr;
    Font*& slot = ctx.pass->fonts[std::size_t(face)][std::size_t(s)];
    if (!slot) slot = ctx.pass->resources->getFont(FacePaths[face], static_cast<float>(fontSizes[std::size_t(s)]));
    return slot;
}

std::int32_t HtmlLayout::fontHeight(const Font* font) { return font ? font->ascent - font->descent : 0; }

Font* HtmlLayout::uiFont(LayoutContext& ctx)
{
    if (ctx.fonts && ctx.fonts->regularFont) return ctx.fonts->regularFont;
    return fontFor(ctx, Regular, 1);
}

std::int32_t HtmlLayout::readNumber(const std::string& value, std::int32_t limit)
{
    std::size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    std::int64_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        n = std::min<std::int64_t>(n * 10 + (value[i] - '0'), limit);
    return static_cast<std::int32_t>(negative ? -n : n);
}

Pixel HtmlLayout::parseColor(const std::string& value, Pixel fallback)
{
    if (value.empty()) return fallback;
    struct Named {
        const char* name;
        std::uint32_t rgb;
    };
    static const Named names[] = {
        {"black", 0x000000}, {"white", 0xffffff},  {"red", 0xff0000},    {"green", 0x008000},
        {"blue", 0x0000ff},  {"yellow", 0xffff00}, {"cyan", 0x00ffff},   {"magenta", 0xff00ff},
        {"gray", 0x808080},  {"grey", 0x808080},   {"silver", 0xc0c0c0}, {"maroon", 0x800000},
        {"navy", 0x000080},  {"teal", 0x008080},   {"purple", 0x800080}, {"olive", 0x808000},
        {"lime", 0x00ff00},  {"aqua", 0x00ffff},   {"fuchsia", 0xff00ff}, {"orange", 0xffa500}};
    std::uint32_t rgb = 0;
    bool found = false;
    const std::string low = lower(value);
    for (const auto& n : names) {
        if (low == n.name) {
            rgb = n.rgb;
            found = true;
            break;
        }
    }
    if (!found) {
        const std::string digits = value[0] == '#' ? value.substr(1) : value;
        if (digits.size() != 6) return fallback;
        rgb = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16)) & 0xffffff;
    }
    return 0xff000000u | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff);
}

std::int32_t HtmlLayout::parseAlign(const std::string& value, std::int32_t fallback)
{
    if (value.empty()) return fallback;
    const std::string v = lower(value);
    if (v == "left") return 0;
    if (v == "center") return 1;
    if (v == "right") return 2;
    return fallback;
}

std::int32_t HtmlLayout::parseVAlign(const std::string& value, std::int32_t fallback)
{
    if (value.empty()) return fallback;
    const std::string v = lower(value);
    if (v == "top") return 0;
    if (v == "middle") return 1;
    if (v == "bottom") return 2;
    return fallback;
}

// ---------------------------------------------------------------- pass

HtmlLayout::Result HtmlLayout::layout(const HtmlNode& root, std::int32_t width, ResourceManager& resources,
                                      const std::function<std::string(const std::string&)>& resolveImage,
                                      BrowserImageCache* imageCache)
{
    PassState pass;
    pass.resources = &resources;
    LayoutContext ctx;
    ctx.fonts = &resources;
    ctx.resolveImage = resolveImage;
    ctx.imageCache = imageCache;
    ctx.width = std::clamp<std::int32_t>(width, 0, 1 << 20);
    ctx.marqueeCounter = &pass.marqueeCounter;
    ctx.pass = &pass;
    InlineStyle rootStyle;
    rootStyle.font = fontFor(ctx, Regular, 3);
    ctx.styles.push_back(rootStyle);
    for (const auto& child : root.children) layoutNode(ctx, *child);
    ctx.flushLine();
    ctx.settle();
    Result result;
    result.commands = std::move(ctx.commands);
    result.contentHeight = ctx.cursorY;
    result.contentWidth = sat(contentRight(result.commands));
    result.background = ctx.background;
    result.title = std::move(ctx.title);
    result.marqueeCount = pass.marqueeCounter;
    return result;
}

void HtmlLayout::layoutNode(LayoutContext& ctx, const HtmlNode& node)
{
    if (ctx.pass) {
        if (ctx.pass->visits >= MaxNodeVisits) return;
        ++ctx.pass->visits;
    }
    if (node.type == HtmlNode::Text) {
        if (ctx.inPre)
            flowPreText(ctx, node.text);
        else
            flowText(ctx, node.text);
        return;
    }
    if (ctx.depth >= MaxDepth) {
        layoutFlat(ctx, node);
        return;
    }
    ++ctx.depth;
    const Tag tag = tagOf(node.tag);
    if (tag == T_head) {
        if (const HtmlNode* title = findElement(node, "title")) ctx.title += textChildren(*title);
    } else if (tag == T_style || tag == T_script) {
        // ignored with their content
    } else if (tag == T_title) {
        ctx.title += textChildren(node);
    } else if (isBlockTag(tag)) {
        layoutBlock(ctx, node);
    } else {
        layoutInline(ctx, node);
    }
    --ctx.depth;
}

void HtmlLayout::layoutFlat(LayoutContext& ctx, const HtmlNode& node)
{
    // Below the depth cap only the text is flowed, in the current style, by
    // an explicit walk.
    std::vector<const HtmlNode*> stack{&node};
    while (!stack.empty()) {
        const HtmlNode* n = stack.back();
        stack.pop_back();
        if (ctx.pass) {
            if (ctx.pass->visits >= MaxNodeVisits) return;
            ++ctx.pass->visits;
        }
        if (n->type == HtmlNode::Text) {
            if (ctx.inPre)
                flowPreText(ctx, n->text);
            else
                flowText(ctx, n->text);
            continue;
        }
        if (n->tag == "style" || n->tag == "script" || n->tag == "head" || n->tag == "title") continue;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
}

// ---------------------------------------------------------------- text

void HtmlLayout::flowText(LayoutContext& ctx, const std::string& text)
{
    if (text.empty()) return;
    const InlineStyle st = ctx.style();
    Font* F = st.font;
    const std::int64_t spaceW = advanceOf(F, ' ');
    const std::int64_t avail = std::max<std::int64_t>(0, std::int64_t(ctx.width) - ctx.leftIndent - ctx.rightIndent);
    std::string run;
    std::int64_t runW = 0;
    auto emitRun = [&] {
        if (!run.empty()) ctx.addText(run, F, st.color, st.underline, st.href, sat(runW));
        run.clear();
        runW = 0;
    };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (text[i] == ' ') {
            if (ctx.cursorX + runW > 0) {
                run.push_back(' ');
                runW += spaceW;
            }
            ++i;
            continue;
        }
        std::size_t j = text.find(' ', i);
        if (j == std::string::npos) j = n;
        const std::string_view word(text.data() + i, j - i);
        i = j;
        const std::int64_t w = measure(F, word);
        if (ctx.cursorX + runW > 0 && ctx.cursorX + runW + w > avail) {
            if (!run.empty() && run.back() == ' ') {
                run.pop_back();
                runW -= spaceW;
            }
            emitRun();
            ctx.flushLine();
        }
        // A word wider than the line stands whole on a line of its own and
        // reaches past the edge: words are never cut.
        run += word;
        runW += w;
    }
    emitRun();
}

void HtmlLayout::flowPreText(LayoutContext& ctx, const std::string& text)
{
    const InlineStyle st = ctx.style();
    Font* F = st.font;
    const std::int32_t fh = fontHeight(F);
    std::string buffer;
    auto emit = [&] {
        if (buffer.empty()) return;
        ctx.addText(buffer, F, st.color, st.underline, st.href);
        ctx.lineHeight = std::max(ctx.lineHeight, fh);
        buffer.clear();
    };
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            emit();
            const std::int32_t h0 = ctx.lineHeight;
            ctx.flushLine();
            if (h0 == 0) advance(ctx.cursorY, fh);
            continue;
        }
        buffer.push_back(c);
    }
    emit();
}

// ---------------------------------------------------------------- inline

void HtmlLayout::layoutInline(LayoutContext& ctx, const HtmlNode& node)
{
    const Tag tag = tagOf(node.tag);
    if (tag == T_br) {
        const std::int32_t h0 = ctx.lineHeight;
        ctx.flushLine();
        if (h0 <= 0) advance(ctx.cursorY, fontHeight(ctx.style().font));
        return;
    }
    if (tag == T_img && ctx.resolveImage && ctx.imageCache) {
        const std::string& src = node.attr("src");
        if (src.empty()) return;
        const std::string key = ctx.resolveImage(src);
        const int index = key.empty() ? -1 : ctx.imageCache->load(key);
        const InlineStyle& st = ctx.style();
        if (index < 0) {
            const std::string& alt = node.attr("alt");
            const InlineStyle copy = st;
            ctx.addText(alt.empty() ? std::string("[IMG]") : alt, copy.font, copy.color, copy.underline, copy.href);
            return;
        }
        const BrowserImage* img = ctx.imageCache->image(index);
        if (!img) return;
        const std::int64_t w0 = img->width, h0 = img->height;
        const std::string& wAttr = node.attr("width");
        const std::string& hAttr = node.attr("height");
        std::int64_t W = wAttr.empty() ? w0 : readNumber(wAttr);
        std::int64_t H = hAttr.empty() ? h0 : readNumber(hAttr);
        if (!wAttr.empty() && hAttr.empty() && w0 > 0) H = h0 * W / w0;
        if (wAttr.empty() && !hAttr.empty() && h0 > 0) W = w0 * H / h0;
        W = std::clamp<std::int64_t>(W, -MaxLength, MaxLength);
        H = std::clamp<std::int64_t>(H, -MaxLength, MaxLength);
        if (ctx.cursorX > 0 && ctx.cursorX + W > ctx.avail()) {
            ctx.flushLine();
            ctx.lineHeight = std::max(ctx.lineHeight, fontHeight(ctx.style().font));
        }
        DrawCommand& c =
            ctx.addFragment(DrawCommand::Image, static_cast<std::int32_t>(W), static_cast<std::int32_t>(H));
        c.imageIndex = index;
        c.imageWidth = img->width;
        c.imageHeight = img->height;
        c.href = ctx.style().href;
        ctx.lineHeight = std::max<std::int32_t>(ctx.lineHeight, static_cast<std::int32_t>(H));
        return;
    }
    if (tag == T_input) {
        if (lower(node.attr("type")) != "submit") return;
        const std::string& value = node.attr("value");
        const std::string label = value.empty() ? std::string("Submit") : value;
        Font* ui = uiFont(ctx);
        const std::int32_t W = sat(std::int64_t(measure(ui, label)) + 20);
        const std::int32_t H = fontHeight(ui) + 10;
        if (ctx.cursorX > 0 && std::int64_t(ctx.cursorX) + W > ctx.avail()) ctx.flushLine();
        DrawCommand& c = ctx.addFragment(DrawCommand::FormControl, W, H);
        c.controlType = 2;
        c.value = label;
        c.formAction = ctx.formAction;
        ctx.lineHeight = std::max(ctx.lineHeight, H);
        return;
    }

    InlineStyle st = ctx.style();
    auto applyColor = [&] {
        const std::string& color = node.attr("color");
        if (!color.empty()) st.color = parseColor(color, st.color);
    };
    if (tag == T_b || tag == T_strong) {
        st.font = fontFor(ctx, Bold, st.size);
        st.bold = true;
    } else if (tag == T_i || tag == T_em) {
        st.font = fontFor(ctx, Bold, st.size); // no italic face
    } else if (tag == T_u) {
        st.underline = true;
    } else if (tag == T_a) {
        st.underline = true;
        st.color = ctx.linkColor;
        st.href = node.attr("href");
    } else if (tag == T_font) {
        applyColor();
        const std::string& size = node.attr("size");
        if (!size.empty()) {
            if (size[0] == '+' || size[0] == '-')
                st.size += readNumber(size);
            else
                st.size = readNumber(size);
            st.size = clampSize(st.size);
            st.font = fontFor(ctx, st.bold ? Bold : Regular, st.size);
        }
    } else if (tag == T_code || tag == T_tt) {
        st.font = fontFor(ctx, st.bold ? MonoBold : Mono, st.size);
        st.monospace = true;
    } else if (tag == T_small || tag == T_big) {
        st.size = clampSize(st.size + (tag == T_big ? 1 : -1));
        st.font = fontFor(ctx, st.bold ? Bold : Regular, st.size);
        applyColor();
    } else if (tag == T_span) {
        applyColor();
    }
    ctx.styles.push_back(std::move(st));
    for (const auto& child : node.children) layoutNode(ctx, *child);
    popStyle(ctx);
}

// ---------------------------------------------------------------- blocks

namespace {

// Whether any attribute name holds `base` ("margin", "padding"); most
// elements have none, and then no side needs looking up.
bool mentions(const HtmlNode& el, const std::string& base)
{
    for (const auto& attribute : el.attributes)
        if (attribute.first.find(base) != std::string::npos) return true;
    return false;
}

} // namespace

HtmlLayout::Sides HtmlLayout::readSides(const HtmlNode& el, const std::string& name)
{
    Sides s;
    if (!mentions(el, name)) return s;
    auto read = [&](const std::string& attr, std::int32_t* sides[], int count) {
        const std::string& v = el.attr(attr);
        if (v.empty()) return;
        const std::int32_t n = readNumber(v);
        for (int i = 0; i < count; ++i) *sides[i] = n;
    };
    std::int32_t* all[] = {&s.top, &s.right, &s.bottom, &s.left};
    read(name, all, 4);
    std::int32_t* top[] = {&s.top};
    std::int32_t* right[] = {&s.right};
    std::int32_t* bottom[] = {&s.bottom};
    std::int32_t* left[] = {&s.left};
    read(name + "top", top, 1);
    read(name + "right", right, 1);
    read(name + "bottom", bottom, 1);
    read(name + "left", left, 1);
    read("left" + name, left, 1);
    read("top" + name, top, 1);
    read("right" + name, right, 1);
    read("bottom" + name, bottom, 1);
    return s;
}

void HtmlLayout::applySides(Sides& defaults, const Sides& read, const HtmlNode& el, const std::string& name)
{
    if (!mentions(el, name)) return;
    const bool all = !el.attr(name).empty();
    auto given = [&](const char* side) {
        return all || !el.attr(name + side).empty() || !el.attr(side + name).empty();
    };
    if (given("top")) defaults.top = read.top;
    if (given("right")) defaults.right = read.right;
    if (given("bottom")) defaults.bottom = read.bottom;
    if (given("left")) defaults.left = read.left;
}

void HtmlLayout::insertBackground(LayoutContext& ctx, std::int32_t x, std::int32_t y, std::int32_t w,
                                  std::int32_t h, Pixel color)
{
    using Place = LayoutContext::Place;
    auto& tops = ctx.risingTops;
    // Walk what was added since the last time, in list order: each group of
    // placed boxes, then its command. The pieces of an open line are not
    // final yet.
    const std::size_t settled = ctx.commands.size() - std::min(ctx.line, ctx.commands.size());
    auto rise = [&tops](std::int32_t top, const Place& place) {
        if (tops.empty() || top > tops.rbegin()->first) tops.emplace_hint(tops.end(), top, place);
    };
    for (; ctx.topsCovered < settled; ++ctx.topsCovered) {
        const std::size_t i = ctx.topsCovered;
        if (const auto group = ctx.placed.find(i); group != ctx.placed.end())
            for (auto node = group->second.begin(); node != group->second.end(); ++node)
                rise(node->y, Place{i, true, node});
        rise(ctx.commands[i].y, Place{i, false, {}});
    }
    DrawCommand box = boxCommand(x, y, w, h, color);
    const auto first = tops.lower_bound(box.y);
    if (first == tops.end()) {
        // Nothing starts as low: the box goes last, before any open line.
        ctx.placeBefore(settled, std::move(box));
        return;
    }
    const std::int32_t top = box.y;
    const Place at = first->second;
    std::list<DrawCommand>& group = ctx.placed[at.index];
    const auto node = group.insert(at.held ? at.node : group.end(), std::move(box));
    // Everything before the box reaches less high, so the running top rises
    // to the box's own there; after it, nothing changes.
    if (first->first == top)
        first->second = Place{at.index, true, node};
    else
        tops.emplace_hint(first, top, Place{at.index, true, node});
}

void HtmlLayout::LayoutContext::placeBefore(std::size_t index, DrawCommand box)
{
    if (index >= commands.size()) {
        commands.push_back(std::move(box));
        return;
    }
    // Before what the running top has seen already: it is walked again from
    // there.
    if (index < topsCovered) {
        while (!risingTops.empty() && std::prev(risingTops.end())->second.index >= index)
            risingTops.erase(std::prev(risingTops.end()));
        topsCovered = index;
    }
    placed[index].push_back(std::move(box));
}

void HtmlLayout::LayoutContext::settle()
{
    if (placed.empty()) return;
    std::size_t held = 0;
    for (const auto& group : placed) held += group.second.size();
    std::vector<DrawCommand> merged;
    merged.reserve(commands.size() + held);
    auto group = placed.begin();
    for (std::size_t i = 0; i <= commands.size(); ++i) {
        for (; group != placed.end() && group->first <= i; ++group)
            for (DrawCommand& c : group->second) merged.push_back(std::move(c));
        if (i < commands.size()) merged.push_back(std::move(commands[i]));
    }
    commands = std::move(merged);
    placed.clear();
    risingTops.clear();
    topsCovered = 0;
}

namespace {

HtmlLayout::Sides defaultMargin(Tag tag)
{
    if (tag == T_body) return {8, 8, 8, 8};
    if (tag == T_h1) return {12, 0, 12, 0};
    if (tag == T_h2) return {10, 0, 10, 0};
    if (tag == T_h3) return {8, 0, 8, 0};
    if (tag == T_p) return {6, 0, 6, 0};
    if (tag == T_ul || tag == T_ol || tag == T_blockquote || tag == T_pre) return {4, 0, 4, 0};
    return {};
}

HtmlLayout::Sides defaultPadding(Tag tag)
{
    if (tag == T_blockquote) return {0, 0, 0, 24};
    if (tag == T_pre) return {4, 8, 4, 8};
    return {};
}

} // namespace

void HtmlLayout::layoutBlock(LayoutContext& ctx, const HtmlNode& el)
{
    ctx.flushLine();
    const std::int32_t savedAlign = ctx.align;
    const std::int32_t savedLeft = ctx.leftIndent;
    const std::int32_t savedRight = ctx.rightIndent;
    const Tag tag = tagOf(el.tag);

    Sides margin = defaultMargin(tag);
    Sides padding = defaultPadding(tag);
    static const std::string marginName = "margin", paddingName = "padding";
    applySides(margin, readSides(el, marginName), el, marginName);
    applySides(padding, readSides(el, paddingName), el, paddingName);

    if (tag == T_body) {
        const std::string& bg = el.attr("bgcolor");
        if (!bg.empty()) ctx.background = parseColor(bg, ctx.background);
        const std::string& text = el.attr("text");
        if (!text.empty()) {
            ctx.textColor = parseColor(text, ctx.textColor);
            ctx.styles.front().color = ctx.textColor;
            ctx.styles.back().color = ctx.textColor;
        }
        const std::string& link = el.attr("link");
        if (!link.empty()) ctx.linkColor = parseColor(link, ctx.linkColor);
    }
    const std::string& alignAttr = el.attr("align");
    if (!alignAttr.empty()) {
        const std::string a = lower(alignAttr);
        ctx.align = a == "center" ? 1 : a == "right" ? 2 : 0;
    }
    if (tag == T_center) ctx.align = 1;

    advance(ctx.cursorY, std::int64_t(margin.top) + padding.top);
    ctx.leftIndent = sat(std::int64_t(ctx.leftIndent) + margin.left + padding.left);
    ctx.rightIndent = sat(std::int64_t(ctx.rightIndent) + margin.right + padding.right);
    const std::int64_t bottomSpace = std::int64_t(margin.bottom) + padding.bottom;

    const std::string& bgAttr = el.attr("bgcolor");
    const bool hasBackground = tag != T_body && !bgAttr.empty();
    const Pixel bgColor = parseColor(bgAttr, 0);
    const std::int32_t bgTop = sat(std::int64_t(ctx.cursorY) - padding.top);

    auto restore = [&] {
        ctx.align = savedAlign;
        ctx.leftIndent = savedLeft;
        ctx.rightIndent = savedRight;
    };
    auto layoutChildren = [&] {
        for (const auto& child : el.children) layoutNode(ctx, *child);
    };
    // The padding box of this block from bgTop down to `bottom`.
    auto background = [&](std::int32_t bottom, Pixel color) {
        insertBackground(ctx, sat(std::int64_t(ctx.leftIndent) - padding.left), bgTop,
                         sat(std::int64_t(ctx.avail()) + padding.left + padding.right),
                         sat(std::int64_t(bottom) - bgTop), color);
    };

    bool pushedHeading = false;
    if (tag == T_h1 || tag == T_h2 || tag == T_h3) {
        InlineStyle st = ctx.style();
        st.size = tag == T_h1 ? 6 : tag == T_h2 ? 5 : 4;
        st.font = fontFor(ctx, Bold, st.size);
        st.bold = true;
        ctx.styles.push_back(std::move(st));
        pushedHeading = true;
    }

    if (tag == T_hr) {
        advance(ctx.cursorY, 4);
        DrawCommand rule;
        rule.kind = DrawCommand::Rule;
        rule.x = ctx.leftIndent;
        rule.y = ctx.cursorY;
        rule.w = ctx.avail();
        rule.h = 2;
        rule.color = 0xff808080;
        ctx.commands.push_back(std::move(rule));
        advance(ctx.cursorY, 6 + bottomSpace);
    } else if (tag == T_form) {
        std::string savedAction = std::move(ctx.formAction);
        ctx.formAction = el.attr("action");
        layoutChildren();
        ctx.flushLine();
        ctx.formAction = std::move(savedAction);
        advance(ctx.cursorY, bottomSpace);
    } else if (tag == T_textarea) {
        ctx.flushLine();
        const std::string& rowsAttr = el.attr("rows");
        const std::string& colsAttr = el.attr("cols");
        const std::int32_t rows = rowsAttr.empty() ? 4 : readNumber(rowsAttr, MaxSpan);
        const std::int32_t cols = colsAttr.empty() ? 40 : readNumber(colsAttr, MaxSpan);
        Font* ui = uiFont(ctx);
        const std::int64_t charW = advanceOf(ui, 'm');
        const std::int64_t H = std::int64_t(fontHeight(ui)) * rows + 8;
        const std::string& widthAttr = el.attr("width");
        std::int64_t W = widthAttr.empty() ? charW * cols + 8 : readNumber(widthAttr);
        // No wider than the room, as a table given in pixels (its text wraps
        // at the field's width), and not squeezed below ten characters.
        W = std::min<std::int64_t>(W, std::max<std::int64_t>(ctx.avail(), std::min<std::int64_t>(W, charW * 10 + 8)));
        DrawCommand c;
        c.kind = DrawCommand::FormControl;
        c.x = ctx.leftIndent;
        c.y = ctx.cursorY;
        c.w = sat(W);
        c.h = sat(H);
        c.controlType = 1;
        c.value = textChildren(el);
        c.formAction = ctx.formAction;
        c.rows = rows;
        c.cols = cols;
        ctx.commands.push_back(std::move(c));
        advance(ctx.cursorY, H + bottomSpace);
    } else if (tag == T_marquee) {
        layoutMarquee(ctx, el, margin, padding);
    } else if (tag == T_table) {
        HtmlTableLayout::layout(ctx, el);
        advance(ctx.cursorY, bottomSpace);
    } else if (tag == T_ul || tag == T_ol) {
        ctx.leftIndent = sat(std::int64_t(ctx.leftIndent) + 24);
        ctx.lists.push_back({tag == T_ol, 0});
        layoutChildren();
        ctx.flushLine();
        ctx.lists.pop_back();
        advance(ctx.cursorY, bottomSpace);
    } else if (tag == T_li) {
        ctx.flushLine();
        advance(ctx.cursorY, 2);
        const InlineStyle& st = ctx.style();
        Font* F = st.font;
        const std::int32_t lh = fontHeight(F);
        if (!ctx.lists.empty()) {
            LayoutContext::ListInfo& list = ctx.lists.back();
            ++list.counter;
            DrawCommand marker;
            marker.color = st.color;
            if (!list.ordered) {
                marker.kind = DrawCommand::Disc;
                marker.x = sat(std::int64_t(ctx.leftIndent) - 12);
                marker.y = sat(std::int64_t(ctx.cursorY) + lh / 2 - 3);
                marker.w = 6;
                marker.h = 6;
            } else {
                marker.kind = DrawCommand::Text;
                marker.text = std::to_string(list.counter) + ".";
                const std::int32_t labelW = measure(F, marker.text);
                marker.x = sat(std::int64_t(ctx.leftIndent) - labelW - 4);
                marker.y = ctx.cursorY;
                marker.w = labelW;
                marker.h = lh;
                marker.font = F;
            }
            ctx.commands.push_back(std::move(marker));
        }
        layoutChildren();
        ctx.flushLine();
        advance(ctx.cursorY, bottomSpace + 2);
    } else if (tag == T_pre) {
        const bool savedPre = ctx.inPre;
        ctx.inPre = true;
        InlineStyle st = ctx.style();
        st.font = fontFor(ctx, Mono, st.size);
        st.monospace = true;
        ctx.styles.push_back(std::move(st));
        layoutChildren();
        ctx.flushLine();
        popStyle(ctx);
        ctx.inPre = savedPre;
        const std::int32_t bottom = sat(std::int64_t(ctx.cursorY) + padding.bottom);
        if (bottom > bgTop) background(bottom, 0xfff0f0f0);
        ctx.cursorY = sat(std::int64_t(bottom) + margin.bottom);
    } else {
        layoutChildren();
        ctx.flushLine();
        if (pushedHeading) popStyle(ctx);
        pushedHeading = false;
        const std::int32_t bottom = sat(std::int64_t(ctx.cursorY) + padding.bottom);
        if (hasBackground && bottom > bgTop) background(bottom, bgColor);
        ctx.cursorY = sat(std::int64_t(bottom) + margin.bottom);
    }
    if (pushedHeading) popStyle(ctx);
    restore();
}

void HtmlLayout::layoutMarquee(LayoutContext& ctx, const HtmlNode& el, const Sides& margin, const Sides& padding)
{
    const bool right = lower(el.attr("direction")) == "right";
    const std::string& amountAttr = el.attr("scrollamount");
    const std::string& delayAttr = el.attr("scrolldelay");
    const std::string& bgAttr = el.attr("bgcolor");
    LayoutContext inner = ctx.nested(10000);
    for (const auto& child : el.children) layoutNode(inner, *child);
    inner.flushLine();
    inner.settle();
    std::int32_t H = inner.cursorY;
    if (H <= 0) H = fontHeight(ctx.style().font);
    DrawCommand m;
    m.kind = DrawCommand::Marquee;
    m.x = ctx.leftIndent;
    m.y = ctx.cursorY;
    m.w = ctx.avail();
    m.h = H;
    m.color = bgAttr.empty() ? 0 : parseColor(bgAttr, 0);
    m.marqueeContentWidth = sat(rightEdge(inner.commands));
    m.children = std::move(inner.commands);
    m.marqueeIndex = ctx.marqueeCounter ? (*ctx.marqueeCounter)++ : -1;
    m.scrollAmount = amountAttr.empty() ? 6 : readNumber(amountAttr);
    m.scrollDelay = delayAttr.empty() ? 85 : readNumber(delayAttr);
    m.scrollRight = right;
    ctx.commands.push_back(std::move(m));
    advance(ctx.cursorY, std::int64_t(H) + 4 + margin.bottom + padding.bottom);
}
