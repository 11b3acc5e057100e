#include "web/DrawCommand.h"

#include <new>
#include <utility>

void DrawCommand::copyFields(const DrawCommand& o)
{
    kind = o.kind;
    x = o.x;
    y = o.y;
    w = o.w;
    h = o.h;
    color = o.color;
    text = o.text;
    font = o.font;
    underline = o.underline;
    href = o.href;
    shadeColor = o.shadeColor;
    borderWidth = o.borderWidth;
    imageIndex = o.imageIndex;
    imageWidth = o.imageWidth;
    imageHeight = o.imageHeight;
    marqueeIndex = o.marqueeIndex;
    marqueeContentWidth = o.marqueeContentWidth;
    scrollAmount = o.scrollAmount;
    scrollDelay = o.scrollDelay;
    scrollRight = o.scrollRight;
    controlType = o.controlType;
    value = o.value;
    formAction = o.formAction;
    rows = o.rows;
    cols = o.cols;
}

DrawCommand::DrawCommand(const DrawCommand& other)
{
    *this = other;
}

DrawCommand& DrawCommand::operator=(const DrawCommand& other)
{
    if (this == &other) return *this;
    // Copy into a fresh tree first, so assigning a command its own
    // descendant works; each level is copied from an explicit work list.
    DrawCommand copy;
    copy.copyFields(other);
    std::vector<std::pair<const DrawCommand*, DrawCommand*>> work{{&other, &copy}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        to->children.resize(from->children.size());
        for (std::size_t i = 0; i < from->children.size(); ++i) {
            to->children[i].copyFields(from->children[i]);
            if (!from->children[i].children.empty()) work.emplace_back(&from->children[i], &to->children[i]);
        }
    }
    *this = std::move(copy);
    return *this;
}

DrawCommand& DrawCommand::operator=(DrawCommand&& other) noexcept
{
    if (this == &other) return *this;
    DrawCommand taken(std::move(other)); // other may lie inside this command's children
    this->~DrawCommand();                 // releases the old children without recursion
    new (this) DrawCommand(std::move(taken));
    return *this;
}

void DrawCommand::releaseChildren()
{
    if (children.empty()) return;
    std::vector<DrawCommand> work = std::move(children);
    children.clear();
    while (!work.empty()) {
        DrawCommand c = std::move(work.back());
        work.pop_back();
        for (auto& child : c.children) work.push_back(std::move(child));
        c.children.clear();
    }
}
