#include "state/UnsavedWrites.h"

#include <algorithm>
#include <iterator>

int UnsavedWrites::add(Entry entry, const std::vector<std::string>& replaced) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const bool over = it->sequence > lastReader_ && !it->readsSave &&
                          std::find(replaced.begin(), replaced.end(), it->target) != replaced.end();
        if (!over) {
            ++it;
            continue;
        }
        if (it->target == entry.target && it->order != 0) {
            entry.order = it->order;
            entry.reason = it->reason;
        }
        it = entries_.erase(it);
    }
    entry.sequence = ++made_;
    if (entry.readsSave) lastReader_ = entry.sequence;
    entries_.push_back(std::move(entry));
    reindex();
    return made_;
}

void UnsavedWrites::drop(int sequence) {
    entries_.remove_if([sequence](const Entry& entry) { return entry.sequence == sequence; });
    reindex();
}

void UnsavedWrites::hold(Entry& entry, const std::string& reason) {
    entry.inCommit = false;
    if (entry.order == 0) {
        entry.order = ++refusals_;
        entry.reason = reason;
    }
}

void UnsavedWrites::writeAgain(const std::function<Replay(const Entry&)>& write) {
    for (Entry& entry : entries_) {
        if (entry.inCommit || (!entry.after.empty() && heldOut(entry.after, entry.sequence))) continue;
        const Replay done = write(entry);
        if (done == Replay::Stop) return;
        entry.inCommit = done == Replay::Written;
    }
}

void UnsavedWrites::rollBack(const std::string& reason) {
    for (Entry& entry : entries_)
        if (entry.inCommit || entry.order == 0) hold(entry, reason);
}

void UnsavedWrites::reopen() {
    for (Entry& entry : entries_) entry.inCommit = false;
}

void UnsavedWrites::committed() {
    entries_.remove_if([](const Entry& entry) { return entry.inCommit; });
    reindex();
}

void UnsavedWrites::forgetIf(const std::function<bool(const std::string& target)>& gone) {
    entries_.remove_if([&gone](const Entry& entry) { return gone(entry.target); });
    reindex();
}

void UnsavedWrites::clear() {
    entries_.clear();
    latest_.clear();
}

bool UnsavedWrites::nothingHeld() const {
    return std::all_of(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.inCommit; });
}

const UnsavedWrites::Entry* UnsavedWrites::shown(const std::string& target) const {
    if (latest_.empty()) return nullptr;
    const auto it = latest_.find(target);
    return it == latest_.end() || it->second->inCommit ? nullptr : &*it->second;
}

std::string UnsavedWrites::describe(bool withOpen) const {
    std::vector<const Entry*> held;
    for (const Entry& entry : entries_)
        if (withOpen || !entry.inCommit) held.push_back(&entry);
    std::stable_sort(held.begin(), held.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::string text;
    std::vector<std::string> said;
    for (const Entry* e : held) {
        if (std::find(said.begin(), said.end(), e->part) != said.end()) continue;
        said.push_back(e->part);
        text += (text.empty() ? "" : ", ") + e->part + " (" + e->reason + ")";
    }
    return text;
}

void UnsavedWrites::reindex() {
    latest_.clear();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) latest_[it->target] = it;
}
