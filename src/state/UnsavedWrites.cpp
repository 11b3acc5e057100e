#include "state/UnsavedWrites.h"

#include <algorithm>
#include <iterator>

void UnsavedWrites::hold(const std::string& target, Entry latest) {
    latest.sequence = ++counter_;
    auto [it, added] = entries_.try_emplace(target);
    if (added) {
        latest.order = latest.sequence;
    } else {
        latest.order = it->second.order;
        latest.part = std::move(it->second.part);
        latest.reason = std::move(it->second.reason);
    }
    it->second = std::move(latest);
}

void UnsavedWrites::forget(const std::string& target) {
    entries_.erase(target);
}

void UnsavedWrites::forgetIf(const std::function<bool(const std::string& target)>& gone) {
    for (auto it = entries_.begin(); it != entries_.end();) it = gone(it->first) ? entries_.erase(it) : std::next(it);
}

const UnsavedWrites::Entry* UnsavedWrites::find(const std::string& target) const {
    if (entries_.empty()) return nullptr;
    const auto it = entries_.find(target);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, UnsavedWrites::Entry>> UnsavedWrites::inWritingOrder() const {
    std::vector<std::pair<std::string, Entry>> out;
    for (const auto& entry : entries_)
        if (entry.second.step) out.push_back(entry);
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.second.sequence < b.second.sequence; });
    return out;
}

std::string UnsavedWrites::describe() const {
    std::vector<const Entry*> out;
    for (const auto& entry : entries_) out.push_back(&entry.second);
    std::sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::string text;
    std::vector<std::string> said;
    for (const Entry* e : out) {
        if (std::find(said.begin(), said.end(), e->part) != said.end()) continue;
        said.push_back(e->part);
        text += (text.empty() ? "" : ", ") + e->part + " (" + e->reason + ")";
    }
    return text;
}
