#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What refused writes of the open save have left out of it, by target (one
// key of a key-value table, one mark or move of one row, one new row). Each
// entry keeps the latest value the game wrote there, so that the game plays
// on with it and the next save writes that value, whatever came between:
// nothing is written twice, nothing older over something newer.
class UnsavedWrites {
public:
    // Runs the write again; SQLite's step result.
    using Step = std::function<int()>;

    struct Entry {
        int order = 0;     // of the first refusal: the order in which parts are named
        int sequence = 0;  // of the latest attempt: the order in which they are written again
        std::string part;  // the part of the game, as the player knows it
        std::string reason;                // of the first refusal
        Step step;                         // empty: it stays out of the save
        std::optional<std::string> value;  // a key's value, for the reads meanwhile
        std::string after;                 // the target of its row's own insert, which goes in first
    };

    // A write of `target` that did not go in: a target already held keeps
    // the order and reason of its first refusal and takes the rest.
    void hold(const std::string& target, Entry latest);
    // The target went in, or its row is gone.
    void forget(const std::string& target);
    // Every target for which `gone` holds: what was written over it.
    void forgetIf(const std::function<bool(const std::string& target)>& gone);
    void clear() { entries_.clear(); }

    bool empty() const { return entries_.empty(); }
    const Entry* find(const std::string& target) const;
    // The entries that can be written again, latest attempt last.
    std::vector<std::pair<std::string, Entry>> inWritingOrder() const;
    // "the mail (mail refused), the files (database or disk is full)": each
    // part once, in the order first refused, with its first reason.
    std::string describe() const;

private:
    std::map<std::string, Entry> entries_;
    int counter_ = 0;
};
